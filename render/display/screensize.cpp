/*
 * Computes a screen's device size from its geometry times its pixel ratio, then divides it by the
 * whole-number scale to get logical W and H, which it installs as the screen size provider.
 */
#include "render/display/screensize.h"

#include <QGuiApplication>
#include <QScreen>

#include "render/display/displayscale.h"

namespace tess {

int ScreenScale(const QScreen* screen, std::optional<int> forced) {
  return DisplayScale(screen != nullptr ? screen->devicePixelRatio() : 1.0, forced);
}

ScreenSize DeviceScreenSize(const QScreen* screen) {
  if (screen == nullptr) return {};
  // Geometry is in logical units: 1920 x 1080 at ratio 2 gives 3840 x 2160 device pixels.
  const QSizeF size = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
  return {qRound(size.width()), qRound(size.height())};
}

ScreenSize LogicalScreenSize(const QScreen* screen, std::optional<int> forced) {
  const ScreenSize device = DeviceScreenSize(screen);
  const int scale = ScreenScale(screen, forced);
  // Integer division truncates; at scale 2, 3840 x 2160 gives 1920 x 1080.
  return {device.W / scale, device.H / scale};
}

void UsePrimaryScreenSize(std::optional<int> forcedScale) {
  // The primary screen is looked up again at each call, so a change of primary screen is seen
  // without reinstalling.
  SetScreenSizeProvider(
      [forcedScale] { return LogicalScreenSize(QGuiApplication::primaryScreen(), forcedScale); });
}

}  // namespace tess
