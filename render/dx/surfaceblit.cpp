// The surface's blits: stretched copies by the nearest-pixel rule, with or without the colour
// key, drawn at once or recorded, and the areas their ink can reach.
#include "render/dx/surface.h"

#include <algorithm>
#include <cstring>

#include "core/nearest.h"
#include "render/cpu/pixelcopy.h"
#include "render/dx/errors.h"
#include "render/dx/pixelvalues.h"

namespace tess {

// The checks run in order and each ends the call. A null source or an empty rectangle does
// nothing. A surface without an interface returns quietly if it owns its clipper and throws
// otherwise. A primary destination, or a source that is primary or has no interface, sets
// kResultNoInterface.
void TDirectDrawSurface::BlitStretchedClipped(const TRect& destRect, const TRect& srcRect,
                                              const TDirectDrawSurface* source, bool transparent,
                                              const TRect& clip) {
  if (source == nullptr || destRect.Empty() || srcRect.Empty()) return;
  if (!hasInterface_) {
    if (ownClipper_) return;
    throw EDirectDrawSurfaceError(NotMade("IDirectDrawSurface"));
  }
  if (primary_ || !source->hasInterface_ || source->primary_) {
    lastResult_ = kResultNoInterface;
    return;
  }
  // With both a recorder and an executor, the blit goes on record whole, clipped only to this
  // surface's bounds, and none of the steps below run for it.
  if (recorder_ && executor_ != nullptr) {
    RecordWholeBlit(destRect, srcRect, *source, transparent, clip.Intersected(Bounds()));
    return;
  }
  // Within the source (srcRect is not empty here).
  if (!source->Holds(srcRect)) {
    lastResult_ = kResultInvalidRect;
    return;
  }
  // kResultOk is set before the visibility test, so a blit clipped away entirely still reports
  // success.
  lastResult_ = kResultOk;
  // The part of the destination that can change: destRect (0,0)-(100,50), clip (20,0)-(200,200)
  // and a 64x64 surface give visible (20,0)-(64,50).
  const TRect visible = destRect.Intersected(clip).Intersected(Bounds());
  if (visible.Empty()) return;
  if (recorder_) {
    // Only the pixels the source's ink lands on can change: a tighter area to redraw.
    const TRect footprint = Footprint(destRect, srcRect, *source, transparent).Intersected(visible);
    // A keyed blit whose ink falls wholly outside the visible area records nothing.
    if (!footprint.Empty())
      recorder_->RecordBlit(footprint, destRect, srcRect, source->AsBlitSource(transparent),
                            transparent);
  } else {
    // The blit is drawn now with the source's own colour key; the destination's key plays no part.
    ExecuteBlit(destRect, srcRect, *source, transparent, source->colorKey_, visible);
  }
}

// The box is kept with the key it was found for, so a later change of colorKey_ shows against
// inkKey_. The key is ORed with kOpaque, as in every RunsFor call here, because runs compare whole
// stored pixel values.
TRect TDirectDrawSurface::FindInkBox() const {
  inkBox_ = RunsFor(kOpaque | colorKey_).ink;
  inkKey_ = colorKey_;
  inkKnown_ = true;
  return inkBox_;
}

// Builds the runs and drops the result, so a later blit with this key finds them in the cache.
void TDirectDrawSurface::PrepareKeyRuns(uint32_t key) const {
  RunsFor(kOpaque | key);
}

// A cache of one entry, reused only while the key matches the last one asked for; any other key
// rebuilds it.
const TDirectDrawSurface::KeyRuns& TDirectDrawSurface::RunsFor(uint32_t key) const {
  if (keyRuns_.valid && keyRuns_.key == key) return keyRuns_;
  keyRuns_.valid = true;
  keyRuns_.key = key;
  // Row y's runs are runs[rowStart[y]] up to runs[rowStart[y + 1]], so the entry past the last row
  // closes that row.
  keyRuns_.rowStart.assign(static_cast<size_t>(height_) + 1, 0);
  keyRuns_.runs.clear();
  for (int32_t y = 0; y < height_; ++y) {
    keyRuns_.rowStart[static_cast<size_t>(y)] = static_cast<uint32_t>(keyRuns_.runs.size());
    const uint32_t* row = Row(y);
    for (int32_t x = 0; x < width_;) {
      if (row[x] == key) {
        ++x;
        continue;
      }
      const int32_t left = x;
      while (x < width_ && row[x] != key)
        ++x;
      // A half-open run of non-key pixels: the row K A A K B with key K gives (1,3) and (4,5).
      keyRuns_.runs.emplace_back(left, x);
    }
  }
  keyRuns_.rowStart[static_cast<size_t>(height_)] = static_cast<uint32_t>(keyRuns_.runs.size());
  // Starts inverted so that the first row with ink sets every side; with no ink it stays empty and
  // becomes the empty rectangle.
  TRect ink{width_, height_, 0, 0};
  for (int32_t y = 0; y < height_; ++y) {
    const uint32_t first = keyRuns_.rowStart[static_cast<size_t>(y)];
    const uint32_t end = keyRuns_.rowStart[static_cast<size_t>(y) + 1];
    // Runs are in order, so a row's first run gives its leftmost ink and its last run its
    // rightmost: columns 1 to 5 for the row above.
    if (first == end) continue;
    ink = {std::min(ink.Left, keyRuns_.runs[first].first), std::min(ink.Top, y),
           std::max(ink.Right, keyRuns_.runs[end - 1].second), std::max(ink.Bottom, y + 1)};
  }
  keyRuns_.ink = ink.Empty() ? TRect{} : ink;
  return keyRuns_;
}

TRect TDirectDrawSurface::Footprint(const TRect& destRect, const TRect& srcRect,
                                    const TDirectDrawSurface& source, bool transparent) const {
  // An opaque blit may change all of destRect.
  if (!transparent) return destRect;
  // At a size the stretch cache keeps, the stretched picture is built now, and its own ink box is
  // used.
  if (TStretchCache::Keeps(destRect.Width(), destRect.Height())) {
    // The picture as it will be drawn, kept for the commit.
    const TStretchedPicture& picture =
        source.stretched_.Get(source.Row(0), source.stride_, srcRect, destRect.Width(),
                              destRect.Height(), kOpaque | source.colorKey_);
    // The picture's ink counts from its own top-left corner: ink (2,3)-(10,8) under destRect at
    // (100,50) gives (102,53)-(110,58).
    const TRect& ink = picture.ink;
    return {destRect.Left + ink.Left, destRect.Top + ink.Top, destRect.Left + ink.Right,
            destRect.Top + ink.Bottom};
  }
  // Any other size maps the source's whole ink box through the stretch.
  return InkFootprint(destRect, srcRect, source.InkBox());
}

// With prepared false, a stretched picture missing from the cache is built rather than skipped.
void TDirectDrawSurface::ExecuteBlit(const TRect& destRect, const TRect& srcRect,
                                     const TDirectDrawSurface& source, bool transparent,
                                     uint32_t colorKey, const TRect& clip) {
  Touch();
  DrawBlit(destRect, srcRect, source, transparent, colorKey, clip, false);
}

// With prepared set, the stretched picture is only looked up; a miss falls back to the direct
// stretch.
void TDirectDrawSurface::DrawBlit(const TRect& destRect, const TRect& srcRect,
                                  const TDirectDrawSurface& source, bool transparent,
                                  uint32_t colorKey, const TRect& clip, bool prepared) {
  const TRect visible = destRect.Intersected(clip);
  if (visible.Empty()) return;
  const uint32_t key = kOpaque | colorKey;
  if (TStretchCache::Keeps(destRect.Width(), destRect.Height())) {
    // An opaque blit asks for its picture under ~0u, apart from the keyed pictures of the same
    // source and size.
    const uint32_t pictureKey = transparent ? key : ~0u;
    const TStretchedPicture* picture =
        prepared ? source.stretched_.Find(srcRect, destRect.Width(), destRect.Height(), pictureKey)
                 : &source.stretched_.Get(source.Row(0), source.stride_, srcRect, destRect.Width(),
                                          destRect.Height(), pictureKey);
    if (picture != nullptr) return BlitCached(destRect, visible, *picture, transparent);
  }
  BlitStretchedDirect(destRect, srcRect, source, transparent, key, visible);
}

void TDirectDrawSurface::BlitCached(const TRect& destRect, const TRect& visible,
                                    const TStretchedPicture& picture, bool transparent) {
  // Picture rows and columns count from destRect's corner: visible (30,10)-(60,20) under destRect
  // at (20,5) copies picture rows 5 to 14 and columns 10 up to 40.
  const int32_t firstRow = visible.Top - destRect.Top;
  const int32_t left = visible.Left - destRect.Left, right = visible.Right - destRect.Left;
  if (!transparent) {
    for (int32_t row = firstRow; row < visible.Bottom - destRect.Top; ++row) {
      std::memcpy(Row(destRect.Top + row) + destRect.Left + left, picture.Row(row) + left,
                  static_cast<size_t>(right - left) * sizeof(uint32_t));
    }
    return;
  }
  // The ink's runs are copied and the rest is never looked at: no comparisons, and the
  // destination is only written, never read.
  for (int32_t row = firstRow; row < visible.Bottom - destRect.Top; ++row) {
    uint32_t* dest = Row(destRect.Top + row) + destRect.Left;
    const uint32_t* source = picture.Row(row);
    const uint32_t end = picture.runStart[static_cast<size_t>(row) + 1];
    for (uint32_t r = picture.runStart[static_cast<size_t>(row)]; r < end; ++r) {
      // Each run is clipped to the visible columns: run (2,10) with left 4 and right 8 copies
      // columns 4 up to 8.
      const int32_t from = std::max<int32_t>(picture.runs[r].first, left);
      const int32_t to = std::min<int32_t>(picture.runs[r].second, right);
      if (from < to) CopyPixels(dest + from, source + from, to - from);
    }
  }
}

void TDirectDrawSurface::BlitStretchedDirect(const TRect& destRect, const TRect& srcRect,
                                             const TDirectDrawSurface& source, bool transparent,
                                             uint32_t key, const TRect& visible) {
  const int64_t destW = destRect.Width(), destH = destRect.Height();
  const int64_t srcW = srcRect.Width(), srcH = srcRect.Height();
  const int32_t spanWidth = visible.Width();
  // Work space of each thread, reused by every large blit: no allocation per frame.
  thread_local std::vector<int32_t> columnMap, firstColumn;
  // columnMap holds, for each visible destination column, the source column it shows; it only
  // grows.
  if (columnMap.size() < static_cast<size_t>(spanWidth)) columnMap.resize(spanWidth);
  // The sampler starts at the first visible column's offset in destRect, so a clipped blit maps
  // its columns as the whole blit would.
  TSampler columns(visible.Left - destRect.Left, srcW, destW);
  for (int32_t i = 0; i < spanWidth; ++i, columns.Next())
    columnMap[i] = srcRect.Left + columns.Sample();

  const int32_t* map = columnMap.data();
  // An enlarging blit samples a source row for several destination rows in a row: the first of
  // them is sampled, the others copy what it got.
  int32_t lastSy = -1;
  const uint32_t* lastRow = nullptr;

  if (!transparent) {
    const size_t rowBytes = static_cast<size_t>(spanWidth) * sizeof(uint32_t);
    TSampler rows(visible.Top - destRect.Top, srcH, destH);
    for (int32_t y = visible.Top; y < visible.Bottom; ++y, rows.Next()) {
      const int32_t sy = srcRect.Top + rows.Sample();
      uint32_t* destRow = Row(y) + visible.Left;
      // lastRow is a row already written to this surface, so a repeat copies finished pixels and
      // reads no source.
      if (sy == lastSy) {
        std::memcpy(destRow, lastRow, rowBytes);
        continue;
      }
      const uint32_t* srcRow = source.Row(sy);
      for (int32_t i = 0; i < spanWidth; ++i)
        destRow[i] = srcRow[map[i]];
      lastSy = sy;
      lastRow = destRow;
    }
    return;
  }

  // firstColumn[c] is the first destination offset that shows source column c or one to its
  // right: the ink run [left, right) of a source row lands on [first[left], first[right]).
  const int32_t srcLeft = map[0], srcRight = map[spanWidth - 1] + 1;
  // One entry per source column the span reaches, plus one past the end for a run's right edge; -1
  // marks a column no destination pixel shows.
  firstColumn.assign(static_cast<size_t>(srcRight - srcLeft) + 1, -1);
  // Walking right to left leaves each source column with its leftmost destination offset.
  for (int32_t i = spanWidth - 1; i >= 0; --i)
    firstColumn[map[i] - srcLeft] = i;
  // The entry past the end is the span's width, so a run reaching srcRight ends at the last
  // visible column.
  firstColumn[srcRight - srcLeft] = spanWidth;
  for (int32_t c = srcRight - srcLeft - 1; c >= 0; --c) {  // columns a shrinking blit skips
    // A skipped column takes its right neighbour's offset, so a run of only skipped columns draws
    // nothing. With map [0, 2], column 1 gets offset 1, and run [1,2) gives [1,1).
    if (firstColumn[c] < 0) firstColumn[c] = firstColumn[c + 1];
  }
  const int32_t* first = firstColumn.data();
  // The source's runs under the key the caller passed, so only ink pixels are read and written.
  const KeyRuns& runs = source.RunsFor(key);
  TSampler rows(visible.Top - destRect.Top, srcH, destH);
  for (int32_t y = visible.Top; y < visible.Bottom; ++y, rows.Next()) {
    const int32_t sy = srcRect.Top + rows.Sample();
    const uint32_t* srcRow = source.Row(sy);
    uint32_t* destRow = Row(y) + visible.Left;
    const bool repeat = sy == lastSy;
    const uint32_t end = runs.rowStart[static_cast<size_t>(sy) + 1];
    for (uint32_t r = runs.rowStart[static_cast<size_t>(sy)]; r < end; ++r) {
      // Runs are clipped to the source columns the span samples, since firstColumn covers only
      // those.
      const int32_t left = std::max(runs.runs[r].first, srcLeft);
      const int32_t right = std::min(runs.runs[r].second, srcRight);
      if (left >= right) continue;
      const int32_t from = first[left - srcLeft], to = first[right - srcLeft];
      if (repeat) {  // the same ink at the same places as the row above
        // Only the runs are copied; the gaps hold key pixels in this source row too, so the
        // destination keeps what it had there.
        CopyPixels(destRow + from, lastRow + from, to - from);
        continue;
      }
      for (int32_t i = from; i < to; ++i)
        destRow[i] = srcRow[map[i]];
    }
    // lastSy is set after every row, with ink or without, so the next row can recognise a repeat.
    lastSy = sy;
    lastRow = destRow;
  }
}

}  // namespace tess
