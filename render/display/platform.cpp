/*
 * Maps Qt's platform plugin name to a TPlatform, answering kOther when there is no GUI application
 * object.
 */
#include "render/display/platform.h"

#include <QGuiApplication>

namespace tess {

TPlatform CurrentPlatform() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
    return TPlatform::kOther;
  const QString name = QGuiApplication::platformName();
  if (name == QLatin1String("xcb")) return TPlatform::kX11;
  // A prefix test, so "wayland-egl" counts as Wayland too.
  if (name.startsWith(QLatin1String("wayland"))) return TPlatform::kWayland;
  return TPlatform::kOther;
}

}  // namespace tess
