#pragma once
// What one window's frames are drawn and shown by, chosen once when the window first shows
// (see chooseoutput.h): the graphics device, a GL window that composes each whole draw list and
// shows it, or the processor, whose frames the window's own presenter shows; and the pacer, which
// is always the window's. This is the one way from the first to the second: when the device
// fails, the processor composes from that frame on, and the renderer is said again.
#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "render/present/presenter.h"

namespace tess {

class TGlWindow;

class TFrameOutput final : public IPresenter {
 public:
  // `window` shows frames composed on the processor, at the logical size (enlarged in front of
  // the display where the window is scaled), and paces every frame. `device` composes them
  // instead, or is null and `why` says why the processor does. `deviceSize` is the window's size
  // in device pixels, where the device shows its frames; `leftDevice` runs once the device is
  // given up (a GL widget over the window is hidden).
  TFrameOutput(IPresenter& window, std::unique_ptr<TGlWindow> device, const std::string& why,
               std::function<QSize()> deviceSize, std::function<void()> leftDevice = {});
  ~TFrameOutput() override;
  TFrameOutput(const TFrameOutput&) = delete;
  TFrameOutput& operator=(const TFrameOutput&) = delete;

  bool OnDevice() const;
  // Paints the window black on the device, before the first frame exists; false on the
  // processor, where the window's presenter does it.
  bool ClearOnDevice();
  // The device's last frame read back, each pixel enlarged `scale` times (headless hosts);
  // null on the processor.
  QImage DeviceFrame(int scale);

  QSize ClientSize() const override { return window_.ClientSize(); }
  void Present(const QImage& back, TPresentParts parts, QPoint offset) override;
  void AwaitPresented() override;
  QImage AllocateBackBuffer(QSize size) override;
  IFramePacer* Pacer() override { return window_.Pacer(); }
  IFrameExecutor* Executor() override;
  void ExecutorFailed(const std::string& why) override;
  std::string RendererDescription() const override;

 private:
  void Announce() const;
  void LeaveDevice();

  IPresenter& window_;
  std::unique_ptr<TGlWindow> device_;
  std::string why_;  // why the frames are composed on the processor
  std::function<QSize()> deviceSize_;
  std::function<void()> leftDevice_;
};

}  // namespace tess
