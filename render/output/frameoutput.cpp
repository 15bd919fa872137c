/*
 * Stands between a drawing surface and its window: while the device window stays on the device,
 * frames go through it, and otherwise through the window's presenter. Either way off the device, a
 * failed execution or a failed show, leads to LeaveDevice, which announces the new description and
 * runs the host's callback.
 */
#include "render/output/frameoutput.h"

#include "render/gl/glwindow.h"
#include "render/gl/rendererchoice.h"

namespace tess {

TFrameOutput::TFrameOutput(IPresenter& window, std::unique_ptr<TGlWindow> device,
                           const std::string& why, std::function<QSize()> deviceSize,
                           std::function<void()> leftDevice)
    : window_(window),
      device_(std::move(device)),
      why_(why),
      deviceSize_(std::move(deviceSize)),
      leftDevice_(std::move(leftDevice)) {
  Announce();
}

TFrameOutput::~TFrameOutput() = default;

bool TFrameOutput::OnDevice() const {
  return device_ != nullptr && device_->OnDevice();
}

IFrameExecutor* TFrameOutput::Executor() {
  return OnDevice() ? device_.get() : nullptr;
}

void TFrameOutput::LeaveDevice() {
  Announce();
  if (leftDevice_) leftDevice_();
}

void TFrameOutput::ExecutorFailed(const std::string& why) {
  // Once off the device this returns at once, so a failed execution runs the callback only once.
  if (!OnDevice()) return;
  device_->Fail(why);
  LeaveDevice();
}

void TFrameOutput::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  if (!OnDevice()) return window_.Present(back, parts, offset);
  // The whole window: frames from its top left, as on the processor.
  device_->Show(deviceSize_ ? deviceSize_() : QSize());
  if (!device_->OnDevice()) LeaveDevice();  // the processor composes from the next frame on
}

void TFrameOutput::AwaitPresented() {
  if (!OnDevice()) window_.AwaitPresented();
}

QImage TFrameOutput::AllocateBackBuffer(QSize size) {
  // On the device, the back surface's pixels are the fallback's alone.
  return OnDevice() ? QImage() : window_.AllocateBackBuffer(size);
}

bool TFrameOutput::ClearOnDevice() {
  if (!OnDevice()) return false;
  // True means the clear was asked of the device; a clear that fails gives the device up inside
  // Clear.
  device_->Clear(deviceSize_ ? deviceSize_() : QSize());
  return true;
}

QImage TFrameOutput::DeviceFrame(int scale) {
  return OnDevice() ? device_->ReadBack(scale) : QImage();
}

std::string TFrameOutput::RendererDescription() const {
  return device_ ? device_->Description() : DescribeSoftware(why_);
}

void TFrameOutput::Announce() const {
  AnnounceRenderer(RendererDescription());
}

}  // namespace tess
