#pragma once
// A window whose frames are composed on the graphics device: the GL composer draws each recorded
// frame into its frame buffer object, which is enlarged by whole pixels into the window's buffer
// and swapped. Any X window will do (the saver's own, or a daemon's), or Qt's OpenGL widget on
// other displays. Opening refuses a device the renderer choice does not allow, or one whose
// self-check differs from the processor; after a failure (Execute false, or OnDevice false after
// Show) the window's owner presents frames composed on the processor instead. Pacing stays with
// the owner.
#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>

#include "render/frame/checkframe.h"
#include "render/frame/frameexecutor.h"
#include "render/gl/rendererchoice.h"

namespace tess {

class IGlSurface;
class TGlComposer;

class TGlWindow : public IFrameExecutor {
 public:
  // Null, with the reason in `why`, where the window's frames stay on the processor: for a
  // surface whose context is made (given up when refused by the run's renderer choice), whose
  // device must draw `check` as the processor did (see selfcheck.h).
  static std::unique_ptr<TGlWindow> Open(std::unique_ptr<IGlSurface> surface,
                                         const TSelfCheckFrames& check, const TRunOptions& options,
                                         std::string& why);
  ~TGlWindow() override;

  bool OnDevice() const { return onDevice_; }
  // "gl (<device>)", or "software (<why the device was given up>)".
  std::string Description() const;

  // Frames are composed at the window's size divided by `scale` and enlarged that many times.
  void SetScale(int scale) { scale_ = scale; }
  TExecution Execute(const TFrameView& frame) override;
  // Shows the last frame in a window of `size` device pixels (a window without a screen, such
  // as a headless context's, shows nothing).
  void Show(QSize size);
  // The last frame read back, each pixel enlarged `scale` times.
  QImage ReadBack(int scale);
  // Paints the window black (before the first frame exists).
  void Clear(QSize size);
  // The device failed (as a frame's execution said): it is given up.
  void Fail(const std::string& why);

 private:
  explicit TGlWindow(std::unique_ptr<IGlSurface> window);

  int scale_ = 1;
  std::unique_ptr<IGlSurface> window_;
  std::unique_ptr<TGlComposer> composer_;
  bool onDevice_ = true;
  std::string why_;
  std::string textPath_;  // what the self-check chose for text
  long frames_ = 0;
};

}  // namespace tess
