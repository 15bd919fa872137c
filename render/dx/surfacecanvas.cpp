// Text and pictures drawn onto a surface through the GUI layer's painter.
#include "render/dx/surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "core/nearest.h"
#include "render/dx/errors.h"
#include "render/frame/textpaint.h"

namespace tess {

namespace {

constexpr double kDefaultDpi = 96.0;

double LogicalDpiY() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      return screen->logicalDotsPerInchY();
    }
  }
  return kDefaultDpi;
}

}  // namespace

// ---- TDirectDrawSurfaceCanvas -------------------------------------------------------------------

TDirectDrawSurfaceCanvas::TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface)
    : surface_(surface) {}

TDirectDrawSurfaceCanvas::~TDirectDrawSurfaceCanvas() {
  Release();
}

void TDirectDrawSurfaceCanvas::SetFontSize(int32_t points) {
  Font.Height = -nearest32(static_cast<long double>(points) * LogicalDpiY() / 72);
}

QFont TDirectDrawSurfaceCanvas::CurrentFont() const {
  QFont font = Font.Family.isEmpty() ? QGuiApplication::font() : QFont(Font.Family);
  font.setPixelSize(std::max(1, std::abs(Font.Height)));
  font.setBold(Font.Bold);
  font.setItalic(Font.Italic);
  // The same rasterisation on every screen: the GUI layer would otherwise hint text differently
  // on a HiDPI screen, and the frame there would not be the logical frame enlarged. Vertical
  // hinting is what a standard desktop uses anyway.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

QPainter& TDirectDrawSurfaceCanvas::DeviceContext() {
  if (!surface_.HasInterface() || surface_.IsPrimary()) {
    throw EDirectDrawSurfaceError(NotMade("IDirectDrawSurface"));
  }
  surface_.Touch();  // the painter may draw
  surface_.EnsurePixels();
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&surface_.image_)) {
      painter_.reset();
      throw EDirectDrawSurfaceError(NotMade("IDirectDrawSurface"));
    }
  }
  return *painter_;
}

const TDirectDrawSurfaceCanvas::TextMetrics& TDirectDrawSurfaceCanvas::MetricsOf(
    const QString& text) {
  // The credit line is the same text in the same font every frame: its layout is taken once.
  const QFont application = QGuiApplication::font();
  TextMetrics& m = metrics_;
  if (m.valid && m.text == text && m.height == Font.Height && m.bold == Font.Bold &&
      m.italic == Font.Italic && m.family == Font.Family && m.application == application)
    return m;
  m = {true,        text,          Font.Height, Font.Bold, Font.Italic, Font.Family,
       application, CurrentFont(), 0,           0,         0,           {}};
  const QFontMetrics metrics(m.font);
  m.advance = metrics.horizontalAdvance(text);
  m.lineHeight = metrics.height();
  m.ascent = metrics.ascent();
  m.ink = metrics.boundingRect(text);
  return m;
}

int32_t TDirectDrawSurfaceCanvas::TextWidth(const QString& text) {
  if (!surface_.Deferred()) DeviceContext();
  if (!surface_.HasInterface()) throw EDirectDrawSurfaceError(NotMade("IDirectDrawSurface"));
  return MetricsOf(text).advance;
}

TTextOp TDirectDrawSurfaceCanvas::MakeTextOp(int32_t x, int32_t y, const QString& text) {
  return {x,         y, text, MetricsOf(text).font, Font.Color, BrushStyle == TBrushStyle::bsSolid,
          BrushColor};
}

void TDirectDrawSurfaceCanvas::TextOut(int32_t x, int32_t y, const QString& text) {
  if (surface_.Deferred()) {
    if (!surface_.HasInterface()) throw EDirectDrawSurfaceError(NotMade("IDirectDrawSurface"));
    const TRect bounds = TextRect(x, y, text).Intersected(surface_.Bounds());
    if (!bounds.Empty()) surface_.list_.Text(bounds, MakeTextOp(x, y, text));
    return;
  }
  PaintTextOp(DeviceContext(), MakeTextOp(x, y, text));
}

TRect TDirectDrawSurfaceCanvas::TextRect(int32_t x, int32_t y, const QString& text) {
  const TextMetrics& metrics = MetricsOf(text);
  const QRect ink = metrics.ink.translated(x, y + metrics.ascent);
  TRect cell{x, y, x + metrics.advance, y + metrics.lineHeight};
  // Italic and anti-aliased glyphs can reach a pixel beyond their box.
  TRect inked{ink.left() - 2, ink.top() - 2, ink.right() + 3, ink.bottom() + 3};
  return cell.United(inked);
}

void TDirectDrawSurfaceCanvas::Draw(int32_t x, int32_t y, const QImage& picture) {
  surface_.Materialize();
  DeviceContext().drawImage(x, y, picture);
}

void TDirectDrawSurfaceCanvas::Release() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

}  // namespace tess
