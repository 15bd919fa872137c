#pragma once
// The one place where a window's renderer is chosen: given the window that will show a drawing
// surface's frames and the renderer wished for, the graphics device where the choice allows it
// and the device draws the self-check's frames as the processor does, else the processor. Every
// host of the drawing surface (the saver's own X11 window, a daemon's or a locker's window, a Qt
// window, a headless image) describes its window here once, when its surfaces are about to be
// made, and hands the output to the drawing surface.
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "render/gl/glsurface.h"
#include "render/gl/rendererchoice.h"
#include "render/output/frameoutput.h"

namespace tess {

struct TOutputWindow {
  // Shows frames composed on the processor at the logical size, and paces every frame.
  IPresenter& presenter;
  // The window's size in device pixels, and the whole-number scale of its frames.
  std::function<QSize()> deviceSize;
  int scale = 1;
  // Where the device may draw: an X window (the saver's own or a daemon's, over EGL on the
  // process's X connection), a context that Qt made in its own window, a surface without a
  // screen; or none of them.
  uint32_t x11Window = 0;
  std::unique_ptr<IGlSurface> surface;
  // Why the processor composes, where the host knows it already (no device surface to be had).
  std::string refusal;
  // Runs once the device is given up after it was chosen.
  std::function<void()> leftDevice;
};

// `options`: the renderer wished for, the device's self-check and what is said of it.
std::unique_ptr<TFrameOutput> ChooseOutput(TOutputWindow window, const TRunOptions& options);

}  // namespace tess
