#include "render/cpu/processorbackend.h"

#include <QPainter>
#include <algorithm>
#include <chrono>

#include "render/cpu/bandworker.h"
#include "render/cpu/pixelcopy.h"
#include "render/frame/pixelvalues.h"
#include "render/frame/textpaint.h"

namespace tess {

namespace {

// How far ahead the matching looks for a drawing that was inserted or removed (a chain that
// grew by one symbol shifts everything after it by one).
constexpr size_t kLookahead = 64;

// Changed runs closer than this along a band are drawn as one: each run costs a pass over the
// band's drawings, a few pixels more cost less.
constexpr int32_t kMergeGap = 8;

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t MixRect(uint64_t h, const TRect& r) {
  h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(r.Left)) << 32) |
                 static_cast<uint32_t>(r.Top));
  return Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(r.Right)) << 32) |
                    static_cast<uint32_t>(r.Bottom));
}

uint64_t Digest(const TDrawRecord& record, uint64_t version, const std::vector<TTextOp>& texts) {
  switch (record.kind) {
    case TDrawRecord::Kind::kFill:
      return Mix(MixRect(1, record.bounds), record.value);
    case TDrawRecord::Kind::kBlit: {
      const uint64_t h = MixRect(MixRect(MixRect(2, record.bounds), record.dest), record.src);
      return Mix(Mix(Mix(h, record.value), version), record.keyed ? 1 : 0);
    }
    case TDrawRecord::Kind::kText:
      return Mix(MixRect(3, record.bounds), qHash(texts[record.value].text));
  }
  return 0;
}

}  // namespace

TProcessorBackend::TProcessorBackend() = default;
TProcessorBackend::~TProcessorBackend() = default;

TPictureCache& TProcessorBackend::CacheOf(TPictureId id, const TPicture& picture) {
  if (pictures_.size() <= id) pictures_.resize(static_cast<size_t>(id) + 1);
  TPictureCache& cache = pictures_[id];
  cache.Follow(picture);
  return cache;
}

void TProcessorBackend::TakeFrame(TDrawList& frame, const TPictureTable& pictures) {
  current_.records.swap(frame.records);
  current_.texts.swap(frame.texts);
  frame.Clear();
  std::vector<TDrawRecord>& records = current_.records;
  current_.versions.resize(records.size());
  current_.digests.resize(records.size());
  size_t kept = 0;
  for (TDrawRecord& record : records) {
    uint64_t version = 0;
    if (record.kind == TDrawRecord::Kind::kBlit) {
      const TPicture& picture = pictures[record.value];
      if (picture.pixels == nullptr) continue;  // its surface went since: nothing to show
      // Only the pixels the picture's ink lands on can change: a tighter area to redraw.
      record.bounds = BlitFootprint(record, picture, CacheOf(record.value, picture));
      if (record.bounds.Empty()) continue;
      version = picture.version;
    }
    current_.versions[kept] = version;
    current_.digests[kept] = Digest(record, version, current_.texts);
    records[kept++] = record;
  }
  records.resize(kept);
  current_.versions.resize(kept);
  current_.digests.resize(kept);
}

bool TProcessorBackend::Same(size_t i, size_t j) const {
  const TDrawRecord& a = previous_.records[i];
  const TDrawRecord& b = current_.records[j];
  if (previous_.digests[i] != current_.digests[j]) return false;
  if (a.kind != TDrawRecord::Kind::kText)
    return SameDrawing(a, previous_.versions[i], b, current_.versions[j]);
  return b.kind == a.kind && a.bounds == b.bounds &&
         previous_.texts[a.value] == current_.texts[b.value];
}

// Pairs equal drawings of the two frames in order (an order-preserving common subsequence,
// found greedily with a bounded look ahead). Unpaired drawings are what changed.
void TProcessorBackend::MatchAgainstPrevious() {
  const std::vector<TDrawRecord>& previous = previous_.records;
  const std::vector<TDrawRecord>& current = current_.records;
  const size_t na = previous.size(), nb = current.size();
  previousMatched_.assign(na, 0);
  currentMatched_.assign(nb, 0);
  pairedWith_.assign(nb, -1);
  // The same kind of drawing at the same place, perhaps changed (a symbol that turned, and its
  // ink with it): the two frames are aligned there.
  const auto aligned = [](const TDrawRecord& a, const TDrawRecord& b) {
    return a.kind == b.kind &&
           (a.kind == TDrawRecord::Kind::kBlit ? a.dest == b.dest : a.bounds == b.bounds);
  };
  size_t i = 0, j = 0;
  while (i < na && j < nb) {
    if (aligned(previous[i], current[j])) {
      if (Same(i, j)) {
        previousMatched_[i] = 1;
        currentMatched_[j] = 1;
      } else {
        pairedWith_[j] = static_cast<int32_t>(i);
      }
      ++i;
      ++j;
      continue;
    }
    // Drawings inserted or removed (a chain that grew or lost its top): find where the frames
    // align again a little further on.
    bool resynced = false;
    for (size_t d = 1; d <= kLookahead && !resynced; ++d) {
      if (i + d < na && aligned(previous[i + d], current[j])) {
        i += d;  // drawings of the last frame that are gone
        resynced = true;
      } else if (j + d < nb && aligned(previous[i], current[j + d])) {
        j += d;  // new drawings
        resynced = true;
      }
    }
    if (!resynced) {  // most likely the same drawing, moved (a drifting symbol)
      pairedWith_[j] = static_cast<int32_t>(i);
      ++i;
      ++j;
    }
  }
}

void TProcessorBackend::MarkChanged(const TRect& bounds) {
  const TRect b = bounds.Intersected(surface_);
  if (b.Empty()) return;
  // Shown exactly, so that the display copies no more than it must.
  present_.emplace_back(b.Left, b.Top, b.Width(), b.Height());
  for (int band = b.Top / kBand; band <= (b.Bottom - 1) / kBand; ++band) {
    changed_[band].push_back(
        b.Intersected(TRect{surface_.Left, band * kBand, surface_.Right, (band + 1) * kBand}));
  }
}

void TProcessorBackend::MarkWhatChanged() {
  if (!historyValid_) {
    MarkChanged(surface_);
    return;
  }
  MatchAgainstPrevious();
  const std::vector<TDrawRecord>& previous = previous_.records;
  const std::vector<TDrawRecord>& current = current_.records;
  // A drawing that changed in its place or moved a little (a symbol that turned, drifted or
  // grew) counts once, with the old and new areas together; drawings that came or went, or
  // jumped, count alone.
  for (size_t j = 0; j < current.size(); ++j) {
    if (currentMatched_[j]) continue;
    const int32_t i = pairedWith_[j];
    const TRect& now = current[j].bounds;
    if (i >= 0 && previous[static_cast<size_t>(i)].bounds.Intersects(now)) {
      MarkChanged(now.United(previous[static_cast<size_t>(i)].bounds));
      previousMatched_[static_cast<size_t>(i)] = 1;
    } else {
      MarkChanged(now);
    }
  }
  for (size_t i = 0; i < previous.size(); ++i) {
    if (!previousMatched_[i]) MarkChanged(previous[i].bounds);
  }
}

// Merges the changed rectangles of each band into runs along it, in top-to-bottom,
// left-to-right order; the runs of one band share its changed rows, as a banded region wants.
void TProcessorBackend::CollectSpans() {
  spans_.clear();
  bandFirstSpan_.assign(static_cast<size_t>(bands_) + 1, 0);
  for (int band = 0; band < bands_; ++band) {
    bandFirstSpan_[band] = static_cast<int32_t>(spans_.size());
    std::vector<TRect>& parts = changed_[band];
    if (parts.empty()) continue;
    std::sort(parts.begin(), parts.end(),
              [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
    int top = parts.front().Top, bottom = parts.front().Bottom;
    for (const TRect& p : parts) {
      top = std::min(top, p.Top);
      bottom = std::max(bottom, p.Bottom);
    }
    int left = parts.front().Left, right = parts.front().Right;
    for (size_t k = 1; k <= parts.size(); ++k) {
      if (k < parts.size() && parts[k].Left <= right + kMergeGap) {
        right = std::max(right, parts[k].Right);
        continue;
      }
      spans_.emplace_back(left, top, right - left, bottom - top);
      if (k < parts.size()) {
        left = parts[k].Left;
        right = parts[k].Right;
      }
    }
  }
  bandFirstSpan_[bands_] = static_cast<int32_t>(spans_.size());
}

void TProcessorBackend::Execute(const TDrawRecord& record, const TRect& clip, bool prepared) {
  const TPixelTarget& target = *target_;
  switch (record.kind) {
    case TDrawRecord::Kind::kFill:
      // In vector stores, row after row: fills are much of what a changed area costs.
      FillRows(target.Row(clip.Top) + clip.Left, target.stride, clip.Width(), clip.Height(),
               kOpaque | (record.value & kRawMask));
      break;
    case TDrawRecord::Kind::kBlit:
      BlitPicture(target, record, (*table_)[record.value], pictures_[record.value], clip, prepared);
      break;
    case TDrawRecord::Kind::kText: {
      QPainter painter(target.image);
      painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
      PaintTextOp(painter, current_.texts[record.value]);
      break;
    }
  }
}

// Draws the changed runs of one band: each drawing of the band, in order, onto the runs it
// meets (found by halving, as the runs lie left to right).
void TProcessorBackend::ExecuteBand(int band) {
  const int32_t firstSpan = bandFirstSpan_[band], endSpan = bandFirstSpan_[band + 1];
  if (firstSpan == endSpan) return;
  const QRect& a = spans_[static_cast<size_t>(firstSpan)];
  const QRect& z = spans_[static_cast<size_t>(endSpan - 1)];
  const TRect reach{a.left(), a.top(), z.right() + 1, a.bottom() + 1};
  const std::vector<int32_t>& indexes = bandRecords_[band];
  const std::vector<TDrawRecord>& records = current_.records;
  // Whatever an opaque drawing covers completely need not be drawn before it: start at the
  // last one that covers every run (the background picture hides the background fill).
  size_t start = 0;
  for (size_t m = indexes.size(); m-- > 0;) {
    if (Covers(records[static_cast<size_t>(indexes[m])], reach)) {
      start = m;
      break;
    }
  }
  const auto spansBegin = spans_.begin() + firstSpan, spansEnd = spans_.begin() + endSpan;
  for (size_t m = start; m < indexes.size(); ++m) {
    const TDrawRecord& record = records[static_cast<size_t>(indexes[m])];
    auto span = std::lower_bound(spansBegin, spansEnd, record.bounds.Left,
                                 [](const QRect& r, int32_t x) { return r.right() < x; });
    for (; span != spansEnd && span->left() < record.bounds.Right; ++span) {
      const TRect part = record.bounds.Intersected(
          TRect{span->left(), span->top(), span->right() + 1, span->bottom() + 1});
      if (!part.Empty()) Execute(record, part, true);
    }
  }
}

// The bands, on this thread or, when the last frame took long to draw, half of them on a
// second one. Text is drawn through the GUI layer, which wants one thread: the bands with text
// (the credit line at the bottom) stay on this one.
void TProcessorBackend::ExecuteBands() {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<TDrawRecord>& records = current_.records;
  int split = 0;
  if (lastExecuteMs_ >= secondThreadAfterMs_) {
    size_t total = 0;
    for (int band = 0; band < bands_; ++band)
      total += bandRecords_[band].size();
    for (size_t sum = 0; split < bands_ && sum * 2 < total; ++split) {
      sum += bandRecords_[split].size();
    }
    for (const TDrawRecord& record : records) {
      if (record.kind == TDrawRecord::Kind::kText)
        split = std::min(split, std::max(record.bounds.Top, 0) / kBand);
    }
  }
  if (split > 0) {
    // Whatever a keyed blit reads is made here, not by both threads at once.
    for (const TDrawRecord& record : records) {
      if (record.kind == TDrawRecord::Kind::kBlit && record.keyed) {
        const TPicture& picture = (*table_)[record.value];
        pictures_[record.value].RunsFor(picture, picture.key);
      }
    }
    if (!worker_) {
      worker_ = std::make_unique<TBandWorker>([this](int first, int end) {
        for (int band = first; band < end; ++band)
          ExecuteBand(band);
      });
    }
    worker_->Start(0, split);
  }
  for (int band = split; band < bands_; ++band)
    ExecuteBand(band);
  if (split > 0) worker_->Wait();
  lastExecuteMs_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the display will be given: the changed parts, the drawn runs, or the whole frame,
// whichever costs it least to copy. A display copies each rectangle row by row and sets up
// each rectangle of a clip list, so many small rectangles can cost more than one large one.
void TProcessorBackend::ChoosePresentedArea() {
  // Nanoseconds an X server spends per pixel, per row of a rectangle and per rectangle.
  constexpr double kPixel = 0.4, kRow = 18, kRect = 80;
  const auto cost = [](const auto& rects) {
    double c = 0;
    for (const auto& r : rects)
      c += kPixel * r.width() * r.height() + kRow * r.height() + kRect;
    return c;
  };
  const QRect whole(surface_.Left, surface_.Top, surface_.Width(), surface_.Height());
  const double partsCost = cost(present_), spansCost = cost(spans_);
  const double wholeCost = kPixel * whole.width() * whole.height() + kRow * whole.height() + kRect;
  if (present_.empty() || partsCost <= std::min(spansCost, wholeCost)) return;
  if (spansCost < wholeCost) {
    present_.assign(spans_.begin(), spans_.end());
  } else {
    present_.assign(1, whole);
  }
}

void TProcessorBackend::DrawNow(const TDrawRecord& record, const TPictureTable& pictures,
                                QImage& target) {
  historyValid_ = false;
  table_ = &pictures;
  target_.emplace(target);
  if (record.kind == TDrawRecord::Kind::kBlit) CacheOf(record.value, pictures[record.value]);
  Execute(record, record.bounds, false);
  target_.reset();
  table_ = nullptr;
}

void TProcessorBackend::KeepAsPrevious() {
  std::swap(previous_, current_);
  current_.records.clear();
  current_.texts.clear();
  historyValid_ = true;
}

TPresentParts TProcessorBackend::Compose(TDrawList& frame, const TPictureTable& pictures,
                                         QImage& target) {
  table_ = &pictures;
  target_.emplace(target);
  TakeFrame(frame, pictures);
  surface_ = target_->bounds;
  bands_ = (surface_.Height() + kBand - 1) / kBand;
  if (changed_.size() < static_cast<size_t>(bands_)) changed_.resize(bands_);
  for (int band = 0; band < bands_; ++band)
    changed_[band].clear();
  present_.clear();
  MarkWhatChanged();
  CollectSpans();
  ChoosePresentedArea();

  if (!spans_.empty()) {
    // The drawings touching each band, in drawing order.
    if (bandRecords_.size() < static_cast<size_t>(bands_)) bandRecords_.resize(bands_);
    for (int band = 0; band < bands_; ++band)
      bandRecords_[band].clear();
    const std::vector<TDrawRecord>& records = current_.records;
    for (size_t j = 0; j < records.size(); ++j) {
      const TRect& b = records[j].bounds;
      if (b.Empty()) continue;
      const int last = std::min((b.Bottom - 1) / kBand, bands_ - 1);
      for (int band = std::max(b.Top, 0) / kBand; band <= last; ++band) {
        bandRecords_[band].push_back(static_cast<int32_t>(j));
      }
    }
    ExecuteBands();
  }
  KeepAsPrevious();
  target_.reset();
  table_ = nullptr;
  return present_;
}

}  // namespace tess
