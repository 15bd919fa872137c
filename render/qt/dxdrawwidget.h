#pragma once
// The drawing surface control's window inside a form: it hands its size, its showing and its
// repaints to the TDXDraw, and shows the frames that Flip presents. When the form first shows,
// its frames' output is chosen once (output/chooseoutput.h): the graphics device, drawing into
// the widget's native X window or a GL widget of Qt's laid over it; else the processor, through
// our own X connection straight into the native window, or through Qt's backing store
// (Wayland, TESSARINE_DIRECT=0); enlarged on a HiDPI screen.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "core/runoptions.h"
#include "render/present/presenter.h"

namespace tess {

class TBackingStorePresenter;
class TDXDraw;
class TFrameOutput;
class TQtGlSurface;
class TScaledPresenter;
class TX11DirectPresenter;

class TDXDrawWidget : public QWidget, public IPresenter {
 public:
  // Hooks the form the widget belongs to, so that the drawing surface initialises at the form's
  // first showing, after the form's own show handling. `scale` is the whole-number HiDPI scale:
  // frames are composed at the widget's size divided by it. `options`: the renderer wished for,
  // how frames reach the window and are paced. The widget presents for `dxdraw` until its owner
  // disconnects them; its destruction never touches the drawing surface.
  TDXDrawWidget(TDXDraw& dxdraw, QWidget* form, int scale, const TRunOptions& options);
  ~TDXDrawWidget() override;

  int Scale() const { return scale_; }

  // The frames' size: the widget's in device pixels divided by the scale.
  QSize ClientSize() const override;
  void Present(const QImage& back, TPresentParts parts, QPoint offset) override;
  void AwaitPresented() override;
  QImage AllocateBackBuffer(QSize size) override;
  IFramePacer* Pacer() override;
  IFrameExecutor* Executor() override;
  void ExecutorFailed(const std::string& why) override;
  // "gl (<device>)" or "software (<why>)": what composes the frames.
  std::string RendererDescription() const override;
  // Frames go to the window over our own X connection, not through the GUI layer's painting.
  QPaintEngine* paintEngine() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void InitializeAfterShow();
  // Chooses the frames' output, once, when the native window first exists.
  void ChooseOutputOnce();
  // The window's size in device pixels.
  QSize DeviceSize() const;
  // On displays other than X: Qt's OpenGL widget over this one, made before the first showing
  // where the renderer choice may take the device.
  void PrepareQtSurface();
  void FollowSize();

  TDXDraw& dxdraw_;
  QWidget* form_;
  int scale_;
  TRunOptions options_;
  bool wantsDirect_ = false;
  std::string refused_;  // why no context is to be tried, where that is known before one
  std::unique_ptr<TQtGlSurface> qtSurface_;  // until the output takes it
  QPointer<QWidget> qtSurfaceWidget_;        // that widget, while it lives
  std::unique_ptr<TX11DirectPresenter> direct_;
  std::unique_ptr<TBackingStorePresenter> backingStore_;
  std::unique_ptr<TScaledPresenter> scaled_;
  std::unique_ptr<TFrameOutput> output_;
};

}  // namespace tess
