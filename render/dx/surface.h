#pragma once
// One display surface: the back surface a frame is composed in, or an image surface that holds a
// picture ready for blitting. Pixels are raw 0x00RRGGBB values in a QImage of Format_RGB32 (whose
// unused top byte Qt keeps at 0xFF); fills and colour keys take raw values, canvases take colour
// integers. The primary surface stands for the window and holds no pixels of its own.
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/colour.h"
#include "render/frame/drawlist.h"
#include "render/frame/frameexecutor.h"
#include "render/frame/presentparts.h"
#include "render/frame/rect.h"

namespace tess {

class TDirectDrawSurface;
class TProcessorBackend;

// Result codes recorded on surfaces.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultNoInterface = -1;
inline constexpr int32_t kResultInvalidRect = -2;
inline constexpr int32_t kResultLocked = -3;

// Creates the surfaces of one drawing surface control. Tests make allocation fail through the
// injected faults, to walk the paths that real memory exhaustion would take.
class TDirectDraw {
 public:
  // Pixel memory for a surface, or a null image when it cannot be made.
  QImage AllocatePixels(int32_t width, int32_t height, bool systemMemory) const;
  // The pictures its surfaces' frames draw from: every surface made with it has its number there.
  // Shared, so that a surface that outlives its drawing object still lets go of its number.
  const std::shared_ptr<TPictureTable>& Pictures() const { return pictures_; }

 private:
  std::shared_ptr<TPictureTable> pictures_ = std::make_shared<TPictureTable>();
};

enum class TBrushStyle { bsSolid, bsClear };

struct TCanvasFont {
  ColourInt Color = 0;
  bool Bold = false;
  bool Italic = false;
  // Negative: the character height in pixels; positive: the cell height.
  int32_t Height = -11;
  QString Family;  // empty: the application's default face
};

// Text and pictures drawn onto a surface through the GUI layer. Font and brush settings persist
// from frame to frame; the painter ("device context") is taken on the first drawing operation and
// given back by Release.
class TDirectDrawSurfaceCanvas {
 public:
  explicit TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface);
  ~TDirectDrawSurfaceCanvas();

  TBrushStyle BrushStyle = TBrushStyle::bsSolid;
  ColourInt BrushColor = MakeColour(255, 255, 255);
  TCanvasFont Font;

  // Points at the screen's logical resolution: the height becomes -nearest(points * dpi / 72).
  void SetFontSize(int32_t points);
  int32_t TextWidth(const QString& text);
  // Draws text with the top of its cell at (x, y).
  void TextOut(int32_t x, int32_t y, const QString& text);
  // Draws a picture with its top-left corner at (x, y), as a plain copy of its pixels.
  void Draw(int32_t x, int32_t y, const QImage& picture);

  bool HasDeviceContext() const { return painter_ != nullptr; }
  void Release();

  // The rectangle that TextOut(x, y, text) covers with the current font.
  TRect TextRect(int32_t x, int32_t y, const QString& text);

 private:
  friend class TDirectDrawSurface;
  class QPainter& DeviceContext();
  class QFont CurrentFont() const;
  TTextOp MakeTextOp(int32_t x, int32_t y, const QString& text);
  // The layout of a text in the current font, kept for the last text asked about.
  struct TextMetrics {
    bool valid = false;
    QString text;
    int32_t height = 0;
    bool bold = false;
    bool italic = false;
    QString family;
    QFont application;
    QFont font;
    int32_t advance = 0;
    int32_t lineHeight = 0;
    int32_t ascent = 0;
    QRect ink;
  };
  const TextMetrics& MetricsOf(const QString& text);

  TDirectDrawSurface& surface_;
  std::unique_ptr<class QPainter> painter_;
  TextMetrics metrics_;
};

class TDirectDrawSurface {
 public:
  explicit TDirectDrawSurface(const TDirectDraw& ddraw);
  ~TDirectDrawSurface();
  TDirectDrawSurface(const TDirectDrawSurface&) = delete;
  TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

  // Makes this the primary surface: the window of the given client size, without pixels.
  void MakePrimary(int32_t width, int32_t height);

  bool HasInterface() const { return hasInterface_; }
  bool IsPrimary() const { return primary_; }
  // 0 x 0 without an interface.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  TRect Bounds() const { return RectOfSize(width_, height_); }

  // Create in system memory instead of trying video memory first (ours always live there).
  bool SystemMemory = false;

  // The result code of the last operation; 0 is success.
  int32_t LastResult() const { return lastResult_; }

  // Gives the surface a new size; 0 or less in either direction gives up the interface. Raises
  // EDirectDrawSurfaceError "Surface cannot be made" when the memory cannot be had.
  void SetSize(int32_t width, int32_t height);
  // Takes pixel memory made elsewhere (Format_RGB32), starting black.
  void AdoptPixels(QImage pixels);
  void ReleaseInterface();

  // One colour fill of the whole surface with a raw pixel value, unconverted.
  bool FillDeviceColor(uint32_t value);
  // The same, limited to a rectangle (clipped to the surface).
  bool FillRect(const TRect& rect, uint32_t value);

  // Raw pixel access; outside the surface, without an interface or while locked a read gives 0
  // and a write does nothing.
  uint32_t ReadPixel(int32_t x, int32_t y);
  void WritePixel(int32_t x, int32_t y, uint32_t value);
  bool Lock();
  void Unlock();

  // The raw value that drawing the colour through the canvas stores.
  uint32_t DeviceColorOf(ColourInt colour);
  void SetSourceColorKey(uint32_t value);
  uint32_t SourceColorKey() const { return colorKey_; }

  // Scales the source rectangle of `source` onto the destination rectangle, nearest pixel, clipped
  // to this surface without changing the mapping; with `transparent`, source pixels equal to the
  // source's colour key leave the destination unchanged.
  void BlitStretched(const TRect& destRect, const TRect& srcRect, const TDirectDrawSurface* source,
                     bool transparent) {
    Blit(destRect, srcRect, source, transparent, Bounds());
  }
  // The same, limited to `clip` (also clipped to this surface).
  void BlitStretchedClipped(const TRect& destRect, const TRect& srcRect,
                            const TDirectDrawSurface* source, bool transparent, const TRect& clip) {
    Blit(destRect, srcRect, source, transparent, clip.Intersected(Bounds()));
  }

  // Takes the size of `srcRect` and copies that part of the picture into the surface.
  void LoadFromGraphic(const QImage& picture, const TRect& srcRect);

  // Deferred composition (the back surface): fills, blits and text are recorded into the frame's
  // draw list and drawn at CommitFrame, where the frame changed. Anything that reads or writes
  // pixels directly first draws what is pending.
  void SetDeferred(bool deferred);
  bool Deferred() const { return deferred_; }
  // The frame recorded since the last commit, as a backend will be given it (tests, the device's
  // self-check).
  TDrawList PendingFrame() const {
    TDrawList frame = list_;
    frame.surface = Bounds();
    return frame;
  }
  // Draws the pending frame; returns the area that changed (everything without deferral), valid
  // until the next commit.
  TPresentParts CommitFrame();
  // The pixels no longer hold the last frame (lost, restored): the next commit draws all.
  void ForgetFrameHistory();
  // With deferral, frames go whole to `executor` (the graphics device) instead of into the
  // pixels; should it fail, the surface draws that frame and every later one itself.
  void SetExecutor(IFrameExecutor* executor) { executor_ = executor; }
  bool HasExecutor() const { return executor_ != nullptr; }
  // Why the executor failed (and was dropped), once: none when it has not since the last call.
  std::optional<std::string> TakeExecutorFailure() { return std::exchange(executorFailure_, {}); }

  // A frame that took at least this long to draw on the processor has the next one drawn on two
  // threads (0: always).
  void SetSecondThreadAfter(double milliseconds);

  // This surface's number in its drawing object's picture table, its entry brought up to date:
  // what a blit from it is recorded with.
  TPictureId PictureId() const {
    if (pictureStale_) [[unlikely]]
      RefreshPicture();
    return pictureId_;
  }

  TDirectDrawSurfaceCanvas& Canvas();

  // Lost surfaces: the restore path of the drawing surface is exercised by marking them lost.
  bool IsLost() const { return lost_; }
  void MarkLost() { lost_ = true; }
  bool Restore();
  void SetRestoreFails(bool fails) { restoreFails_ = fails; }

  // The pixel memory, for presenting and for tests. Null for the primary surface.
  const QImage& Pixels() const { return image_; }

 private:
  friend class TDirectDrawSurfaceCanvas;
  static constexpr TPictureId kNoPicture = ~TPictureId{0};

  // The one way a blit is recorded (or, on a surface that records nothing, drawn), limited to
  // `clip` within the surface. The scenes draw tens of thousands a frame, so it is inline, and
  // reads one cache line of the source.
  [[gnu::always_inline]] void Blit(const TRect& destRect, const TRect& srcRect,
                                   const TDirectDrawSurface* source, bool transparent,
                                   const TRect& clip) {
    if (source == nullptr || destRect.Empty() || srcRect.Empty()) return;
    if (!hasInterface_ || primary_ || !source->DrawsFrom(*this)) [[unlikely]]
      return RefuseBlit(*source);
    if (!source->Holds(srcRect)) [[unlikely]] {
      lastResult_ = kResultInvalidRect;
      return;
    }
    lastResult_ = kResultOk;
    const TRect visible = destRect.Intersected(clip);
    if (visible.Empty()) return;
    if (deferred_) [[likely]] {
      list_.Blit(visible, destRect, srcRect, source->PictureId(), transparent);
      return;
    }
    DrawNow(
        {visible, destRect, srcRect, source->PictureId(), TDrawRecord::Kind::kBlit, transparent});
  }
  // Whether a blit into `dest` can be drawn from this surface: it has pixels, and its picture is
  // in the same table.
  bool DrawsFrom(const TDirectDrawSurface& dest) const {
    return hasInterface_ && !primary_ && pixels_ != nullptr && pictures_ == dest.pictures_;
  }
  void RefuseBlit(const TDirectDrawSurface& source);
  bool Holds(const TRect& rect) const {
    return rect.Left >= 0 && rect.Top >= 0 && rect.Right <= width_ && rect.Bottom <= height_;
  }
  // A drawing of a surface that records nothing: drawn at once.
  void DrawNow(const TDrawRecord& record);
  TProcessorBackend& Processor();
  void RefreshPicture() const;
  // The pixels are about to change: what was derived from them goes.
  void Touch() { pictureStale_ = true; }
  void SetInterface(QImage pixels);
  // Draws what is pending before pixels are touched directly; the next frame draws all.
  void Materialize();
  // Rows of the pixel memory, taken once when it is set: the pixels are never shared with another
  // picture, so the memory stays put.
  uint32_t* Row(int32_t y) { return pixels_ + static_cast<ptrdiff_t>(y) * stride_; }

  const TDirectDraw& ddraw_;
  QImage Allocate(int32_t width, int32_t height);
  // Makes the pixels of a surface whose frames went to an executor until now.
  void EnsurePixels();

  // What a blit asks of its source and destination, together at the front, so that it costs a
  // line of each.
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool hasInterface_ = false;
  bool primary_ = false;
  bool ownClipper_ = false;
  bool deferred_ = false;
  mutable bool pictureStale_ = true;  // the table's entry no longer tells the pixels or the key
  int32_t lastResult_ = 0;
  uint32_t* pixels_ = nullptr;
  std::shared_ptr<TPictureTable> pictures_;
  mutable TPictureId pictureId_ = kNoPicture;
  uint32_t colorKey_ = 0;
  ptrdiff_t stride_ = 0;  // in pixels
  TDrawList list_;
  IFrameExecutor* executor_ = nullptr;
  std::unique_ptr<TProcessorBackend> processor_;
  double secondThreadAfterMs_ = 3.0;

  bool lost_ = false;
  bool restoreFails_ = false;
  bool pixelsPending_ = false;  // sized, but its pixels are made when first drawn into
  int32_t lockCount_ = 0;
  QImage image_;
  std::unique_ptr<TDirectDrawSurfaceCanvas> canvas_;
  std::optional<std::string> executorFailure_;
  QRect whole_;  // the area of a frame drawn without deferral
};

}  // namespace tess
