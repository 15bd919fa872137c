#pragma once
// A drawing surface's host without a display: the frames end up in the image a screen would
// show, enlarged `scale` times as a HiDPI screen shows them, composed on the graphics device (a
// context of no window system, read back when looked at) or on the processor. The preview
// renderer, the benchmarks and the tests use it.
#include <QImage>
#include <memory>
#include <string>

#include "render/gl/rendererchoice.h"
#include "render/output/frameoutput.h"
#include "render/present/imagepresenter.h"
#include "render/present/scaledpresenter.h"

namespace tess {

class THeadlessOutput {
 public:
  // `options.renderer` as for any window: gl takes a rasteriser on the processor too.
  THeadlessOutput(QSize logicalSize, int scale, const TRunOptions& options);
  ~THeadlessOutput();
  THeadlessOutput(const THeadlessOutput&) = delete;
  THeadlessOutput& operator=(const THeadlessOutput&) = delete;

  // What the drawing surface presents through.
  IPresenter& Presenter() { return *output_; }
  bool OnDevice() const { return output_->OnDevice(); }
  // "gl (<device>, <text path>)" or "software (<why>)".
  std::string Description() const { return output_->RendererDescription(); }
  // What the "display" shows now, at the device size.
  QImage Screen();

 private:
  int scale_;
  TImagePresenter screen_;
  std::unique_ptr<TScaledPresenter> scaled_;
  std::unique_ptr<TFrameOutput> output_;
};

}  // namespace tess
