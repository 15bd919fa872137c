/*
 * Carries out the widget presenters. A shared base gives the widget's size in device pixels and a
 * frame pacer that follows the rate of the widget's screen, and two subclasses deliver the frames.
 * The direct presenter forwards each present, wait, buffer allocation and clear to an X blitter
 * opened on the widget's native window. The backing-store presenter keeps a pointer to the frame
 * only while a synchronous repaint runs, so the widget's paint handler, calling Paint, copies that
 * frame's pixels into the repainted region.
 */
#include "render/qt/widgetpresenters.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtMath>

#include "render/pacing/framepacer.h"
#include "render/x11/x11blitter.h"

namespace tess {

// ---- TWidgetPresenter -------------------------------------------------------------------------

TWidgetPresenter::TWidgetPresenter(QWidget& widget, bool limiterOnly)
    : widget_(widget), limiterOnly_(limiterOnly) {}

TWidgetPresenter::~TWidgetPresenter() = default;

QSize TWidgetPresenter::ClientSize() const {
  // Rounded to the nearest pixel: an 801-pixel-wide widget at ratio 1.25 is 1001.25, so 1001
  // device pixels.
  const qreal ratio = widget_.devicePixelRatioF();
  return {qRound(widget_.width() * ratio), qRound(widget_.height() * ratio)};
}

IFramePacer& TWidgetPresenter::DisplayPacer() {
  // Qt follows RandR's mode changes in its screen's rate: a new rate gets a pacer of its own,
  // whose steps start again from the coming refresh.
  const QScreen* display = widget_.screen();
  // With no screen, 60 Hz is assumed. The rates are compared exactly, so any change at all,
  // however small, makes a new pacer.
  const double hz = display != nullptr ? display->refreshRate() : 60.0;
  if (!pacer_ || hz != pacedHz_) {
    pacer_ = CreateDisplayPacer(hz, limiterOnly_);
    pacedHz_ = hz;
  }
  return *pacer_;
}

IFramePacer* TWidgetPresenter::Pacer() {
  return &DisplayPacer();
}

// ---- TX11DirectPresenter ------------------------------------------------------------------------

TX11DirectPresenter::TX11DirectPresenter(QWidget& widget, std::unique_ptr<TX11Blitter> blitter,
                                         bool limiterOnly)
    : TWidgetPresenter(widget, limiterOnly), blitter_(std::move(blitter)) {}

TX11DirectPresenter::~TX11DirectPresenter() = default;

std::unique_ptr<TX11DirectPresenter> TX11DirectPresenter::Open(QWidget& widget,
                                                               const TRunOptions& options) {
  TX11Blitter::TFailure failure;  // a window we cannot draw into: the GUI layer paints it
  // Structure events are not asked for here (watchWindow false). On failure the caller gets null
  // and falls back to the backing store.
  auto blitter = TX11Blitter::Open(static_cast<uint32_t>(widget.winId()), false,
                                   options.sharedMemory, failure);
  if (!blitter) return nullptr;
  return std::unique_ptr<TX11DirectPresenter>(
      new TX11DirectPresenter(widget, std::move(blitter), options.limiterOnly));
}

void TX11DirectPresenter::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  // The window's device size bounds the parts, so nothing is drawn outside the window.
  blitter_->Put(back, parts, offset, ClientSize());
}

void TX11DirectPresenter::AwaitPresented() {
  blitter_->AwaitPut();
}

QImage TX11DirectPresenter::AllocateBackBuffer(QSize size) {
  return blitter_->AllocateBackBuffer(size.width(), size.height());
}

void TX11DirectPresenter::Clear(const QRect& rect) {
  blitter_->Clear(rect);
}

// ---- TBackingStorePresenter ---------------------------------------------------------------------

TBackingStorePresenter::TBackingStorePresenter(QWidget& widget, bool limiterOnly)
    : TWidgetPresenter(widget, limiterOnly) {}

void TBackingStorePresenter::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  const qreal ratio = widget_.devicePixelRatioF();
  QRegion logical;
  // Parts come in device pixels and are widened outward to whole logical pixels. For example, at
  // ratio 2 the device columns 3 to 5 give floor(1.5)=1 and ceil(6/2)-1=2, so the logical columns
  // 1 to 2 cover the device columns 2 to 5.
  for (QRect r : parts) {
    r.translate(offset);
    logical +=
        QRect(QPoint(qFloor(r.left() / ratio), qFloor(r.top() / ratio)),
              QPoint(qCeil((r.right() + 1) / ratio) - 1, qCeil((r.bottom() + 1) / ratio) - 1));
  }
  // The pointer is set only around repaint, which paints before it returns. Any other paint event
  // sees null, and Paint returns false.
  presenting_ = &back;
  offset_ = offset;
  widget_.repaint(logical);  // paints from the frame and hands the pixels to the display at once
  presenting_ = nullptr;
}

bool TBackingStorePresenter::Paint(QPainter& painter, const QRegion& region) const {
  if (presenting_ == nullptr) return false;
  const QImage& frame = *presenting_;
  // Source mode overwrites the pixels instead of blending them with what the widget held.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const qreal ratio = widget_.devicePixelRatioF();
  // The frame's rectangle in logical coordinates.
  const QRectF target(offset_.x() / ratio, offset_.y() / ratio, frame.width() / ratio,
                      frame.height() / ratio);
  // Only the parts that changed are painted: frames often change in small places.
  for (const QRect& r : region) {
    const QRectF exposed = QRectF(r).intersected(target);
    if (exposed.isEmpty()) continue;
    // Maps the exposed logical area back to frame pixels. For example, at ratio 2 with a zero
    // offset, an exposed (10,5) 20x10 gives the source (20,10) 40x20.
    const QRectF source((exposed.left() - target.left()) * ratio,
                        (exposed.top() - target.top()) * ratio, exposed.width() * ratio,
                        exposed.height() * ratio);
    painter.drawImage(exposed, frame, source);
  }
  return true;
}

}  // namespace tess
