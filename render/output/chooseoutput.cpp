#include "render/output/chooseoutput.h"

#include "render/dx/checkframes.h"
#include "render/gl/egl/devicechoice.h"
#include "render/gl/egl/eglx11window.h"
#include "render/gl/glsurface.h"
#include "render/gl/glwindow.h"

namespace tess {

namespace {

// The device's surface for the window, made only where a context is worth trying.
std::unique_ptr<IGlSurface> DeviceSurface(TOutputWindow& window, TRendererMode wish,
                                          std::string& why) {
  if (!window.refusal.empty() || (window.x11Window == 0 && !window.surface)) {
    why = window.refusal.empty() ? "frames through the window's own presenter" : window.refusal;
    return nullptr;
  }
  // (Qt's context exists already: the renderer choice still refuses what it does not allow.)
  if (!window.surface) {
    if (why = RefusalBeforeContext(wish); !why.empty()) return nullptr;
    return TEglX11Window::Open(window.x11Window, why);
  }
  return std::move(window.surface);
}

}  // namespace

std::unique_ptr<TFrameOutput> ChooseOutput(TOutputWindow window, const TRunOptions& options) {
  std::string why;
  std::unique_ptr<TGlWindow> device;
  if (std::unique_ptr<IGlSurface> surface = DeviceSurface(window, options.renderer, why)) {
    const TCheckFrames check;
    device = TGlWindow::Open(std::move(surface), check.Frames(), options, why);
  }
  if (device) device->SetScale(window.scale);
  return std::make_unique<TFrameOutput>(window.presenter, std::move(device), why,
                                        std::move(window.deviceSize), std::move(window.leftDevice));
}

}  // namespace tess
