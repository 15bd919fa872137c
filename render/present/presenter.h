#pragma once
// The narrow seam between the drawing surface and whatever shows its frames: the saver's own
// window, a window that a screen-saver daemon owns, or image files for headless rendering.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <string>

#include "render/frame/presentparts.h"

namespace tess {

class IFramePacer;
class IFrameExecutor;

class IPresenter {
 public:
  virtual ~IPresenter() = default;

  // The size of the area frames are shown in, in device pixels.
  virtual QSize ClientSize() const = 0;

  // Shows `parts` of the back surface with the back surface's origin at `offset` of the client
  // area; whatever falls outside the client area is clipped. A display that reads the pixels
  // from memory shared with us may still be reading them when this returns: see AwaitPresented.
  virtual void Present(const QImage& back, TPresentParts parts, QPoint offset) = 0;

  // Returns once the display has taken the pixels of the last Present: until then they must
  // not change. The X server copies one frame while the next is recorded.
  virtual void AwaitPresented() {}

  // Pixel memory for a back surface of this size that presenting can use without copying it
  // (memory shared with a display server), or a null image for ordinary memory.
  virtual QImage AllocateBackBuffer(QSize) { return {}; }

  // What paces the frames shown here (the refresh that shows each, the scene steps it takes);
  // none without a display: a frame then takes one step and waits for nothing.
  virtual IFramePacer* Pacer() { return nullptr; }

  // Where this presenter composes frames on a graphics device, what draws them there: the back
  // surface then hands it each recorded frame, and `back` in Present holds nothing of it. None
  // (the default): the processor composes them into `back`.
  virtual IFrameExecutor* Executor() { return nullptr; }
  // The executor failed, for the reason given: from the frame being presented on, frames come
  // composed in `back`.
  virtual void ExecutorFailed(const std::string& /*why*/) {}
  // What composes the frames, for the statistics: "gl (<device>)" or "software (<why>)".
  virtual std::string RendererDescription() const { return "software"; }
};

}  // namespace tess
