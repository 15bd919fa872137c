/*
 * Builds a display-less host: an image screen at the logical size times the scale, a scaling
 * presenter in front of it when the scale exceeds 1, and an EGL context unless software is asked
 * for or the context is not ready. ChooseOutput then picks device or processor, and Screen reads
 * whichever shows the frames.
 */
#include "render/output/headlessoutput.h"

#include "render/gl/egl/eglheadless.h"
#include "render/output/chooseoutput.h"

namespace tess {

THeadlessOutput::THeadlessOutput(QSize logicalSize, int scale, const TRunOptions& options)
    : scale_(std::max(scale, 1)), screen_(logicalSize * scale_) {
  if (scale_ > 1) scaled_ = std::make_unique<TScaledPresenter>(screen_, scale_);
  IPresenter& presenter = scaled_ ? static_cast<IPresenter&>(*scaled_) : screen_;
  std::string refusal;
  std::unique_ptr<TEglHeadless> context;
  if (options.renderer == TRendererMode::kSoftware) {
    refusal = "TESSARINE_RENDERER=software";
  } else if (context = std::make_unique<TEglHeadless>(); !context->Ready()) {
    refusal = "no OpenGL ES 3.0 without a display: " + context->Error();
    context.reset();
  }
  output_ = ChooseOutput({presenter, {}, scale_, 0, std::move(context), refusal, {}}, options);
}

THeadlessOutput::~THeadlessOutput() = default;

QImage THeadlessOutput::Screen() {
  return OnDevice() ? output_->DeviceFrame(scale_) : screen_.Screen();
}

}  // namespace tess
