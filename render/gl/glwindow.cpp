/*
 * Opens a window for frames composed on the device only when the renderer choice allows the
 * device, the context becomes current, the composer is ready and, if asked for, the self-check
 * passes. Any refusal leaves its reason in why and returns null. Once open, onDevice_ only ever
 * goes from true to false: Fail turns it off, and after that Execute reports the kept reason while
 * Show, ReadBack and Clear do nothing.
 */
#include "render/gl/glwindow.h"

#include <GLES3/gl3.h>

#include <cstdio>

#include "render/frame/faults.h"
#include "render/gl/glcomposer.h"
#include "render/gl/glsurface.h"
#include "render/gl/rendererchoice.h"
#include "render/gl/selfcheck.h"

namespace tess {

std::unique_ptr<TGlWindow> TGlWindow::Open(std::unique_ptr<IGlSurface> surface,
                                           const TSelfCheckFrames& check,
                                           const TRunOptions& options, std::string& why) {
  if (why = RefuseDevice(options.renderer, surface->Renderer(), surface->Software()); !why.empty())
    return nullptr;
  if (!surface->MakeCurrent()) {
    why = "the context cannot be made current";
    return nullptr;
  }
  // Plain new is used because the constructor is private, out of reach of make_unique.
  std::unique_ptr<TGlWindow> result(new TGlWindow(std::move(surface)));
  if (!result->composer_->Ready()) {
    why = result->composer_->Error();
    return nullptr;
  }
  if (!options.selfCheck) {
    result->textPath_ = "text in the shader, unchecked";
    return result;
  }
  const TSelfCheck checked = RunSelfCheck(*result->composer_, check);
  if (options.stats) {
    std::fprintf(stderr, "tessarine: self-check on the graphics device: %s in %.1f ms\n",
                 checked.passed ? "passed" : "failed", checked.milliseconds);
  }
  // An injected fault fails a check that passed too, with a reason that tells it apart from a real
  // difference.
  if (!checked.passed || InjectedFaults().failSelfCheck) {
    why = checked.passed ? "the self-check was made to fail" : checked.why;
    return nullptr;
  }
  result->textPath_ = DescribeTextPath(checked);
  return result;
}

TGlWindow::TGlWindow(std::unique_ptr<IGlSurface> window)
    : window_(std::move(window)), composer_(std::make_unique<TGlComposer>()) {}

TGlWindow::~TGlWindow() {
  window_->MakeCurrent();  // the composer's objects go in its context
  composer_.reset();
}

std::string TGlWindow::Description() const {
  return onDevice_ ? DescribeGl(window_->Renderer(), textPath_) : DescribeSoftware(why_);
}

void TGlWindow::Fail(const std::string& why) {
  // Only the first failure's reason is kept.
  if (!onDevice_) return;
  onDevice_ = false;
  why_ = "the graphics device failed: " + why;
}

TExecution TGlWindow::Execute(const TFrameView& frame) {
  if (!onDevice_) return {why_};  // failed while showing the last frame
  // frames_ counts executions since opening, so the injected loss hits the execution with that
  // number. It is returned as a failed execution, and onDevice_ stays true until Fail is called.
  if (++frames_ == InjectedFaults().loseDeviceAtFrame)
    return {"the device was lost (made to fail)"};
  if (!window_->MakeCurrent()) return {"the context cannot be made current"};
  return composer_->Execute(frame);
}

void TGlWindow::Show(QSize size) {
  if (!onDevice_ || size.isEmpty()) return;
  // A failed composition into the window's buffer or a failed swap gives the device up for later
  // frames.
  if (!composer_->Show(window_->Framebuffer(), size.width(), size.height(), scale_, true) ||
      !window_->Swap())
    Fail("the frame could not be shown");
}

QImage TGlWindow::ReadBack(int scale) {
  if (!onDevice_ || !window_->MakeCurrent()) return {};
  return composer_->ReadBack(scale);
}

void TGlWindow::Clear(QSize size) {
  if (!onDevice_ || size.isEmpty() || !window_->MakeCurrent()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, window_->Framebuffer());
  glViewport(0, 0, size.width(), size.height());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!window_->Swap()) Fail("the window could not be cleared");
}

}  // namespace tess
