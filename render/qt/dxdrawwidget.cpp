#include "render/qt/dxdrawwidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "render/display/platform.h"
#include "render/dx/dxdraw.h"
#include "render/dx/errorreport.h"
#include "render/gl/egl/devicechoice.h"
#include "render/gl/rendererchoice.h"
#include "render/output/chooseoutput.h"
#include "render/present/scaledpresenter.h"
#include "render/qt/qtglsurface.h"
#include "render/qt/widgetpresenters.h"

namespace tess {

TDXDrawWidget::TDXDrawWidget(TDXDraw& dxdraw, QWidget* form, int scale, const TRunOptions& options)
    : QWidget(form),
      dxdraw_(dxdraw),
      form_(form),
      scale_(std::max(scale, 1)),
      options_(options),
      backingStore_(std::make_unique<TBackingStorePresenter>(*this, options.limiterOnly)) {
  // We paint every pixel ourselves: no background erase between frames.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // TESSARINE_DIRECT=0 leaves the frames to the GUI layer's painting on X too.
  wantsDirect_ = OnX11() && options_.direct;
  if (wantsDirect_) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
  } else if (OnWayland()) {
    PrepareQtSurface();
  }
  if (form_ != nullptr) form_->installEventFilter(this);
  dxdraw_.SetPresenter(this);
}

TDXDrawWidget::~TDXDrawWidget() {
  if (form_ != nullptr) form_->removeEventFilter(this);
}

void TDXDrawWidget::PrepareQtSurface() {
  // Qt composes a window made for GL on the device too, even when our frames end up on the
  // processor: worth it only where a real device is likely.
  if (refused_ = RefusalBeforeContext(options_.renderer); !refused_.empty()) return;
  qtSurface_ = std::make_unique<TQtGlSurface>(this);
  qtSurfaceWidget_ = qtSurface_.get();
}

void TDXDrawWidget::ChooseOutputOnce() {
  if (output_) return;
  if (wantsDirect_) {
    direct_ = TX11DirectPresenter::Open(*this, options_);
    if (!direct_) {  // a window we cannot draw into directly: the GUI layer paints after all
      wantsDirect_ = false;
      setAttribute(Qt::WA_PaintOnScreen, false);
    }
  }
  IPresenter& window = direct_ ? static_cast<IPresenter&>(*direct_) : *backingStore_;
  if (scale_ > 1) scaled_ = std::make_unique<TScaledPresenter>(window, scale_);
  TOutputWindow output{scaled_ ? static_cast<IPresenter&>(*scaled_) : window,
                       [this] { return DeviceSize(); },
                       scale_,
                       direct_ ? static_cast<uint32_t>(winId()) : 0u,
                       nullptr,
                       refused_,
                       [this] {
                         // The processor's frames are painted beneath Qt's OpenGL widget.
                         if (qtSurfaceWidget_) qtSurfaceWidget_->hide();
                       }};
  if (qtSurface_ && !qtSurface_->Ready()) {
    output.refusal =
        "Qt could not make an OpenGL context on " + QGuiApplication::platformName().toStdString();
  } else if (qtSurface_) {
    output.surface = std::move(qtSurface_);
  } else if (!direct_ && output.refusal.empty()) {
    output.refusal =
        "frames through Qt's window surface on " + QGuiApplication::platformName().toStdString();
  }
  qtSurface_.reset();  // refused: the frames are painted where it was
  output_ = ChooseOutput(std::move(output), options_);
}

QSize TDXDrawWidget::DeviceSize() const {
  return backingStore_->ClientSize();
}

std::string TDXDrawWidget::RendererDescription() const {
  return output_ ? output_->RendererDescription() : DescribeSoftware("not chosen yet");
}

IFrameExecutor* TDXDrawWidget::Executor() {
  return output_ ? output_->Executor() : nullptr;
}

void TDXDrawWidget::ExecutorFailed(const std::string& why) {
  if (output_) output_->ExecutorFailed(why);
}

QSize TDXDrawWidget::ClientSize() const {
  const QSize device = DeviceSize();
  return {device.width() / scale_, device.height() / scale_};
}

void TDXDrawWidget::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  if (output_) output_->Present(back, parts, offset);
}

void TDXDrawWidget::AwaitPresented() {
  if (output_) output_->AwaitPresented();
}

QImage TDXDrawWidget::AllocateBackBuffer(QSize size) {
  return output_ ? output_->AllocateBackBuffer(size) : QImage();
}

IFramePacer* TDXDrawWidget::Pacer() {
  return output_ ? output_->Pacer() : nullptr;
}

QPaintEngine* TDXDrawWidget::paintEngine() const {
  return wantsDirect_ ? nullptr : QWidget::paintEngine();
}

bool TDXDrawWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Show && !dxdraw_.InitAttempted()) {
    QTimer::singleShot(0, this, [this] { InitializeAfterShow(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TDXDrawWidget::FollowSize() {
  const QSize size = ClientSize();
  dxdraw_.ControlResized(size.width(), size.height());
}

void TDXDrawWidget::InitializeAfterShow() {
  try {
    ChooseOutputOnce();
    FollowSize();
    dxdraw_.FormShown();
  } catch (const std::exception& error) {
    ReportException(error);
  }
}

void TDXDrawWidget::paintEvent(QPaintEvent* event) {
  const bool showsFrames = dxdraw_.Initialized() && dxdraw_.BackSurface() != nullptr;
  if (wantsDirect_) {
    ChooseOutputOnce();  // exposed before the form's show was handled: the window exists now
    // Exposed: show the last frame again, or black before the first.
    if (showsFrames) {
      dxdraw_.Repaint();
    } else if (!output_->ClearOnDevice() && direct_) {
      direct_->Clear(QRect(QPoint(0, 0), DeviceSize()));
    }
    if (direct_) return;
  }
  QPainter painter(this);
  if (backingStore_->Paint(painter, event->region())) return;
  // Exposed: the control's own colour now, and the last frame again as soon as we may.
  const QColor background(RedOf(dxdraw_.Color), GreenOf(dxdraw_.Color), BlueOf(dxdraw_.Color));
  for (const QRect& r : event->region())
    painter.fillRect(r, background);
  if (showsFrames) QTimer::singleShot(0, this, [this] { dxdraw_.Repaint(); });
}

void TDXDrawWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (qtSurfaceWidget_) qtSurfaceWidget_->setGeometry(rect());
  try {
    FollowSize();
  } catch (const std::exception& error) {
    ReportException(error);
  }
}

}  // namespace tess
