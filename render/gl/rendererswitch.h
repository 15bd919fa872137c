#pragma once
// Which renderer composes a window's frames, chosen once, when the window is first shown: the
// graphics device (a GL window) or the processor; and the one way from the first to the second,
// when the device fails. Every window system's presenter keeps one; the renderer is said on
// standard error when it is chosen and when it changes.
#include <QSize>
#include <memory>
#include <string>

namespace tess {

class IFrameExecutor;
class TGlWindow;

class TRendererSwitch {
 public:
  TRendererSwitch();
  ~TRendererSwitch();
  TRendererSwitch(const TRendererSwitch&) = delete;
  TRendererSwitch& operator=(const TRendererSwitch&) = delete;

  // The choice: `gl` composes the frames, at the window's size divided by `scale`; or, where it
  // is null, the processor does, for the reason `why`.
  void Choose(std::unique_ptr<TGlWindow> gl, const std::string& why, int scale);
  bool Chosen() const { return chosen_; }

  bool OnDevice() const;
  // What composes the frames on the device; none on the processor.
  IFrameExecutor* Executor();
  // The device failed, for the reason given: the processor composes from now on.
  void Fail(const std::string& why);
  // Shows the device's last frame in a window of `size` device pixels. False where the device
  // failed doing so: the processor composes from now on, this frame included.
  bool Show(QSize size);
  // Paints the window black on the device (before the first frame exists).
  void Clear(QSize size);

  // "gl (<device>, <text path>)" or "software (<why>)".
  std::string Description() const;

 private:
  void Announce() const;

  std::unique_ptr<TGlWindow> gl_;
  std::string why_ = "not asked for";  // why the frames are composed on the processor
  bool chosen_ = false;
};

}  // namespace tess
