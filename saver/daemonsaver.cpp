#include "saver/daemonsaver.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "core/screen.h"
#include "render/display/displayscale.h"
#include "render/dx/errorreport.h"
#include "render/output/chooseoutput.h"
#include "render/present/scaledpresenter.h"
#include "render/x11/x11windowpresenter.h"
#include "saver/framegate.h"
#include "saver/saverengine.h"

namespace tess {

namespace {

ScreenSize SizeOf(const IPresenter& presenter) {
  const QSize size = presenter.ClientSize();
  return {size.width(), size.height()};
}

}  // namespace

int RunInDaemonWindow(std::unique_ptr<TX11WindowPresenter> window, const TRunOptions& options) {
  TX11WindowPresenter& device = *window;
  // Qt knows no screen here: the desktop's font resolution gives the HiDPI scale.
  const int scale = DisplayScaleForDpi(device.DesktopDpi(), options.scale);
  std::unique_ptr<TScaledPresenter> scaled;
  if (scale > 1) scaled = std::make_unique<TScaledPresenter>(device, scale);
  IPresenter& presenter = scaled ? static_cast<IPresenter&>(*scaled) : device;
  // The graphics device may draw straight into the daemon's window.
  const std::unique_ptr<TFrameOutput> output =
      ChooseOutput({presenter,
                    [&device] { return device.WindowSize(); },
                    scale,
                    device.Window(),
                    nullptr,
                    {},
                    {}},
                   options);

  TSaverEngine engine(SharedRandom(), options);
  engine.SetScreenSize([&presenter] { return SizeOf(presenter); });
  engine.DXD1.SetPresenter(output.get());
  // The daemon's window never makes us the active application.
  engine.DXT1.ActiveOnly = false;

  std::string reason;
  bool ending = false;
  const auto followWindow = [&] {
    if (ending) return;
    if (!device.ProcessEvents(reason)) {
      ending = true;  // said once, however many events still come
      std::fprintf(stderr, "tessarine: %s\n", reason.c_str());
      QCoreApplication::exit(0);
      return;
    }
    const ScreenSize size = SizeOf(presenter);
    engine.DXD1.ControlResized(size.W, size.H);
  };
  device.WhenEventsCome([&] {
    try {
      followWindow();
    } catch (const std::exception& error) {
      ReportException(error);
    }
  });
  // And after every frame: the events a frame's round trip brought in are taken at once.
  engine.DXT1.OnTimer = [&](TDXTimer& timer, int32_t lagCount) {
    engine.DXT1Timer(timer, lagCount);
    followWindow();
  };

  // Frames only while the daemon's window can be seen: a locker may cover it for hours.
  TFrameGate gate(
      nullptr, device.Window(),
      [&](bool shown) {
        engine.SetShown(shown);
        if (shown) {
          engine.ResumeFrames();
        } else {
          engine.PauseFrames();
        }
      },
      options.stats);

  int status = 0;
  try {
    engine.PrepareFrames();
    engine.DXD1.FormShown();
    engine.SetShown(gate.Shown());
    engine.DXT1.SetEnabled(gate.Shown());
    status = QCoreApplication::exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tessarine: %s\n", error.what());
    status = 1;
  }
  engine.DXT1.SetEnabled(false);
  device.WhenEventsCome({});
  // The engine lets go of the presenters before they go, in this order.
  engine.DXD1.SetPresenter(nullptr);
  return status;
}

}  // namespace tess
