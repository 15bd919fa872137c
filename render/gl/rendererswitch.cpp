/*
 * Holds one window's renderer choice and the one-way move from the device to the processor. The
 * description goes to standard error when the choice is made and whenever a failure may have
 * changed it.
 */
#include "render/gl/rendererswitch.h"

#include "render/gl/glwindow.h"
#include "render/gl/rendererchoice.h"

namespace tess {

TRendererSwitch::TRendererSwitch() = default;
TRendererSwitch::~TRendererSwitch() = default;

void TRendererSwitch::Choose(std::unique_ptr<TGlWindow> gl, const std::string& why, int scale) {
  gl_ = std::move(gl);
  why_ = why;
  chosen_ = true;
  if (gl_) gl_->SetScale(scale);
  Announce();
}

bool TRendererSwitch::OnDevice() const {
  return gl_ != nullptr && gl_->OnDevice();
}

IFrameExecutor* TRendererSwitch::Executor() {
  return OnDevice() ? gl_.get() : nullptr;
}

void TRendererSwitch::Fail(const std::string& why) {
  if (gl_) gl_->Fail(why);
  Announce();
}

bool TRendererSwitch::Show(QSize size) {
  if (!OnDevice()) return false;
  gl_->Show(size);
  // The description is announced only when this Show is what gave the device up.
  if (gl_->OnDevice()) return true;
  Announce();
  return false;
}

void TRendererSwitch::Clear(QSize size) {
  if (OnDevice()) gl_->Clear(size);
}

std::string TRendererSwitch::Description() const {
  return gl_ ? gl_->Description() : DescribeSoftware(why_);
}

void TRendererSwitch::Announce() const {
  AnnounceRenderer(Description());
}

}  // namespace tess
