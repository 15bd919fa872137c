#pragma once
// The processor's backend: draws a frame's list into the back surface's pixels, but only where
// the frame changed. The new list is matched against the last frame's, in order: a pixel that no
// unmatched drawing of either frame touches is covered by the same drawings in the same order as
// before, so it already holds its final value. The rest is drawn by running the new list clipped
// to it, band by band of 32 rows (so that what a band's drawings write stays in the processor's
// cache), on two threads when the last frame took long, and only the changed area is presented.
// The result is, pixel for pixel, what drawing the whole frame would have given.
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/cpu/pictureblit.h"
#include "render/frame/drawlist.h"
#include "render/frame/presentparts.h"

namespace tess {

class TBandWorker;

class TProcessorBackend {
 public:
  TProcessorBackend();
  ~TProcessorBackend();
  TProcessorBackend(const TProcessorBackend&) = delete;
  TProcessorBackend& operator=(const TProcessorBackend&) = delete;

  // Draws `frame` into `target`, whose pixels must still hold the last frame drawn here, and
  // returns the area that changed (valid until the next call). Takes the frame's records and
  // texts: the list is left empty, for the next frame.
  TPresentParts Compose(TDrawList& frame, const TPictureTable& pictures, QImage& target);
  // The target no longer holds the last frame: the next one is drawn whole.
  void ForgetHistory() { historyValid_ = false; }
  // Draws one fill or blit into `target` at once, outside any frame (a surface that records
  // nothing draws so).
  void DrawNow(const TDrawRecord& record, const TPictureTable& pictures, QImage& target);

  // A frame that took at least this long to draw has the next one drawn on two threads (0:
  // always, as tests force it).
  void SetSecondThreadAfter(double milliseconds) { secondThreadAfterMs_ = milliseconds; }

  static constexpr int kBand = 32;

 private:
  // What the processor keeps of the frame's pictures, by picture number.
  TPictureCache& CacheOf(TPictureId id, const TPicture& picture);
  // Blits' bounds become what their ink reaches; a blit that shows nothing goes.
  void TakeFrame(TDrawList& frame, const TPictureTable& pictures);
  bool Same(size_t previous, size_t current) const;
  void MatchAgainstPrevious();
  void MarkChanged(const TRect& bounds);
  void MarkWhatChanged();
  void CollectSpans();
  void ChoosePresentedArea();
  void Execute(const TDrawRecord& record, const TRect& clip, bool prepared);
  void ExecuteBand(int band);
  void ExecuteBands();
  void KeepAsPrevious();

  // The frame being drawn, and the last one: its records (blits' bounds their footprints), the
  // versions of their pictures, a digest of each (most comparisons end at one number), texts.
  struct Frame {
    std::vector<TDrawRecord> records;
    std::vector<uint64_t> versions;
    std::vector<uint64_t> digests;
    std::vector<TTextOp> texts;
  };
  Frame previous_, current_;
  bool historyValid_ = false;
  std::vector<TPictureCache> pictures_;
  // During a frame: where it is drawn from and into.
  const TPictureTable* table_ = nullptr;
  std::optional<TPixelTarget> target_;
  // Work space, kept between frames so that composing allocates nothing once warm.
  std::vector<uint8_t> previousMatched_, currentMatched_;
  TRect surface_;
  int bands_ = 0;
  std::vector<std::vector<TRect>> changed_;  // per band: the changed rectangles in it
  std::vector<QRect> spans_;
  std::vector<int32_t> bandFirstSpan_;  // spans of band b: [bandFirstSpan_[b], ...[b + 1])
  std::vector<std::vector<int32_t>> bandRecords_;
  // Per current drawing: the last frame's drawing it most likely is (at its place, or at its
  // position in the list), changed; or -1.
  std::vector<int32_t> pairedWith_;
  std::vector<QRect> present_;  // the changed area, possibly overlapping rectangles
  double secondThreadAfterMs_ = 3.0;
  double lastExecuteMs_ = 0;
  std::unique_ptr<TBandWorker> worker_;
};

}  // namespace tess
