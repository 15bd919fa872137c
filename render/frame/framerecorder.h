#pragma once
// Redrawing only what changed. While a frame is composed on the back surface, its drawing
// operations (fills, stretched blits, text) are recorded instead of executed. At the flip the new
// list is matched against the last frame's, in order: a pixel that no unmatched operation of
// either frame touches is covered by the same operations in the same order as before, so it
// already holds its final value. The rest is drawn by running the new list clipped to it, band by
// band of 32 rows (so that what a band's drawings write stays in the processor's cache), and only
// the changed area is presented, exactly. The result is, pixel for pixel, what drawing the whole
// frame would have given.
#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/colour.h"
#include "render/frame/presentparts.h"
#include "render/frame/rect.h"

namespace tess {

class TDirectDrawSurface;
struct TCanvasFont;
enum class TBrushStyle;

// A blit's source as recorded: the surface, the version of its pixels and its colour key.
struct TBlitSource {
  const TDirectDrawSurface* surface = nullptr;
  uint64_t version = 0;
  uint32_t key = 0;
  TRect ink;  // the box of the pixels a blit from it shows
};

struct TDrawOp {
  enum class Kind : uint8_t { kFill, kBlit, kText };
  TDrawOp() = default;
  // A blit, every field written once (made in place in a frame's list, with no zeroing first).
  // The source's facts come one by one: gathered into a record on the stack first, they were
  // written there and read back whole, which stalled every blit.
  TDrawOp(const TRect& blitBounds, const TRect& blitDest, const TRect& blitSrc,
          const TDirectDrawSurface* from, uint64_t version, uint32_t key, TRect ink, bool keyed)
      : bounds(blitBounds),
        dest(blitDest),
        src(blitSrc),
        sourceInk(ink),
        source(from),
        sourceVersion(version),
        value(key),
        kind(Kind::kBlit),
        transparent(keyed) {}

  // Laid out without gaps (a frame on the device holds tens of thousands).
  TRect bounds;  // every pixel the operation can touch, within the surface
  // Blit: the destination and source rectangles and the source surface, with the version of its
  // pixels, so that a source drawn into since (or a new surface at a reused address) never
  // matches.
  TRect dest;
  TRect src;
  TRect sourceInk;  // Blit: the box of the source's pixels it shows (all of an opaque blit's)
  const TDirectDrawSurface* source = nullptr;
  uint64_t sourceVersion = 0;
  // A digest of all of the above, so that most comparisons end at one number.
  uint64_t digest = 0;
  // Fill: the raw value. Blit: the source's colour key.
  uint32_t value = 0;
  // Text: index into the frame's text store.
  int32_t text = -1;
  Kind kind = Kind::kFill;
  bool transparent = false;
};

// The pixels of the surface that a drawing can change: a keyed blit's see-through margins
// change none.
inline TRect InkBox(const TDrawOp& op) {
  if (op.kind != TDrawOp::Kind::kBlit) return op.bounds;
  return InkFootprint(op.dest, op.src, op.sourceInk).Intersected(op.bounds);
}

// Whether two fills or blits write the same pixels over the same pixels (texts compare their
// words apart).
bool SameDrawing(const TDrawOp& a, const TDrawOp& b);

struct TTextOp {
  int32_t x = 0;
  int32_t y = 0;
  QString text;
  QFont font;
  ColourInt colour = 0;
  bool opaque = false;  // a solid brush paints the text's cell first
  ColourInt brush = 0;
  friend bool operator==(const TTextOp&, const TTextOp&) = default;
};

class TBandWorker;
class IFrameExecutor;
struct TExecution;
class IFramePainter;

class TFrameRecorder {
 public:
  TFrameRecorder();
  ~TFrameRecorder();
  void RecordFill(const TRect& bounds, uint32_t value);
  void RecordBlit(const TRect& bounds, const TRect& dest, const TRect& src,
                  const TBlitSource& source, bool transparent);
  // A blit of a frame that goes whole to an executor: it is never compared with the last frame's,
  // so it has no digest (should it be drawn here after all, it is drawn whole: the history is
  // gone then). Inline, and written once: tens of thousands a frame.
  void RecordWholeBlit(const TRect& bounds, const TRect& dest, const TRect& src,
                       const TDirectDrawSurface* source, uint64_t version, uint32_t key, TRect ink,
                       bool transparent) {
    current_.emplace_back(bounds, dest, src, source, version, key, ink, transparent);
  }
  void RecordText(const TRect& bounds, TTextOp text);

  bool HasPending() const { return !current_.empty(); }
  // Draws the pending frame through `painter`, whose pixels must still hold the last committed
  // frame, and returns the area that changed (valid until the next commit).
  TPresentParts Commit(IFramePainter& painter);
  // Gives the pending frame, whole, to `executor` instead of drawing it into the surface. When the
  // executor failed, the frame is still pending, for Commit.
  TExecution HandTo(IFrameExecutor& executor, const TRect& surface);
  // The surface's pixels no longer hold the last frame: the next commit draws everything.
  void ForgetHistory() { historyValid_ = false; }

  static constexpr int kBand = 32;

  // Whether the operation paints every pixel of `area` without looking at what was there.
  static bool Covers(const TDrawOp& op, const TRect& area);

 private:
  bool Same(const TDrawOp& a, const TDrawOp& b) const;
  void MatchAgainstPrevious();
  void MarkChanged(const TRect& bounds);
  void CollectSpans();
  void ChoosePresentedArea();
  void Execute(IFramePainter& painter, const TDrawOp& op, const TRect& clip) const;
  void ExecuteBand(IFramePainter& painter, int band);
  void ExecuteBands(IFramePainter& painter);

  std::vector<TDrawOp> previous_, current_;
  std::vector<TTextOp> previousTexts_, currentTexts_;
  bool historyValid_ = false;
  // Work space, kept between frames so that composing allocates nothing once warm.
  std::vector<uint8_t> previousMatched_, currentMatched_;
  TRect surface_;
  int bands_ = 0;
  std::vector<std::vector<TRect>> changed_;  // per band: the changed rectangles in it
  std::vector<QRect> spans_;
  std::vector<int32_t> bandFirstSpan_;  // spans of band b: [bandFirstSpan_[b], ...[b + 1])
  std::vector<std::vector<int32_t>> bandOps_;
  // Per current drawing: the last frame's drawing it most likely is (at its place, or at its
  // position in the list), changed; or -1.
  std::vector<int32_t> pairedWith_;
  std::vector<QRect> present_;  // the changed area, possibly overlapping rectangles
  double lastExecuteMs_ = 0;
  std::unique_ptr<TBandWorker> worker_;
  IFramePainter* drawing_ = nullptr;
};

}  // namespace tess
