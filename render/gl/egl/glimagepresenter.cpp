/*
 * Keeps a headless context and a GL composer. While both are ready, Execute draws each recorded
 * frame on the device and Screen reads it back only when asked. After ExecutorFailed, or when
 * setup failed, Present copies processor-drawn frames, enlarged by scale_, into screen_ at the
 * scaled offset.
 */
#include "render/gl/egl/glimagepresenter.h"

#include <cstring>

#include "render/gl/egl/eglheadless.h"
#include "render/gl/glcomposer.h"
#include "render/present/scaledpresenter.h"

namespace tess {

TGlImagePresenter::TGlImagePresenter(QSize logicalSize, int scale)
    : logical_(logicalSize),
      scale_(std::max(scale, 1)),
      context_(std::make_unique<TEglHeadless>()),
      screen_(logicalSize * scale_, QImage::Format_RGB32) {
  // screen_ is device-sized, 1280×960 for a 640×480 size at scale 2, and starts black.
  screen_.fill(Qt::black);
  if (!context_->Ready()) {
    why_ = context_->Error();
    return;
  }
  composer_ = std::make_unique<TGlComposer>();
  if (!composer_->Ready()) {
    why_ = composer_->Error();
    return;
  }
  onDevice_ = true;
}

TGlImagePresenter::~TGlImagePresenter() {
  if (context_->Ready()) context_->MakeCurrent();  // the composer's objects go in its context
  composer_.reset();
}

std::string TGlImagePresenter::Renderer() const {
  return context_->Renderer();
}

IFrameExecutor* TGlImagePresenter::Executor() {
  return OnDevice() ? this : nullptr;
}

TExecution TGlImagePresenter::Execute(const TRecordedFrame& frame) {
  if (!context_->MakeCurrent()) return {"the context cannot be made current"};
  return composer_->Execute(frame);
}

void TGlImagePresenter::ExecutorFailed(const std::string& why) {
  onDevice_ = false;
  why_ = why;
}

void TGlImagePresenter::Present(const QImage& back, TPresentParts, QPoint offset) {
  if (OnDevice()) {
    readBack_ = false;  // read when looked at: most headless frames never are
    return;
  }
  const QImage enlarged = scale_ == 1 ? back : EnlargedPixels(back, scale_);
  screen_.fill(Qt::black);
  for (int y = 0; y < enlarged.height(); ++y) {
    const int row = y + offset.y() * scale_;
    if (row < 0 || row >= screen_.height()) continue;
    // A negative offset clips: with scale 2 and offset.x -3, left is 0 and skip is 6, so each
    // row's copy begins at source pixel 6, and count never exceeds the room left in either image.
    const int left = std::max(0, offset.x() * scale_);
    const int skip = left - offset.x() * scale_;
    const int count = std::min(enlarged.width() - skip, screen_.width() - left);
    if (count > 0) {
      std::memcpy(screen_.scanLine(row) + left * 4, enlarged.constScanLine(y) + skip * 4,
                  static_cast<size_t>(count) * 4);
    }
  }
  readBack_ = true;
}

const QImage& TGlImagePresenter::Screen() {
  if (!readBack_ && OnDevice()) {
    context_->MakeCurrent();
    // ReadBack returns an image already at device size, so screen_ is replaced whole.
    screen_ = composer_->ReadBack(scale_);
    readBack_ = true;
  }
  return screen_;
}

}  // namespace tess
