#include "render/cpu/pictureblit.h"

#include <algorithm>
#include <cstring>

#include "render/cpu/pixelcopy.h"
#include "render/frame/pixelvalues.h"

namespace tess {

namespace {

// Pictures' pixels carry the top byte their memory has (Qt's RGB32 keeps it set): keys are
// compared as such.
uint32_t StoredKey(uint32_t key) {
  return kOpaque | key;
}

// A small blit from the picture already stretched to its size: copies of rows, or of the runs of
// its ink, and the rest is never looked at.
void BlitStretched(const TPixelTarget& target, const TRect& destRect, const TRect& visible,
                   const TStretchedPicture& picture, bool keyed) {
  const int32_t firstRow = visible.Top - destRect.Top;
  const int32_t left = visible.Left - destRect.Left, right = visible.Right - destRect.Left;
  if (!keyed) {
    for (int32_t row = firstRow; row < visible.Bottom - destRect.Top; ++row) {
      std::memcpy(target.Row(destRect.Top + row) + destRect.Left + left, picture.Row(row) + left,
                  static_cast<size_t>(right - left) * sizeof(uint32_t));
    }
    return;
  }
  // The destination is only written, never read.
  for (int32_t row = firstRow; row < visible.Bottom - destRect.Top; ++row) {
    uint32_t* dest = target.Row(destRect.Top + row) + destRect.Left;
    const uint32_t* source = picture.Row(row);
    const uint32_t end = picture.runStart[static_cast<size_t>(row) + 1];
    for (uint32_t r = picture.runStart[static_cast<size_t>(row)]; r < end; ++r) {
      const int32_t from = std::max<int32_t>(picture.runs[r].first, left);
      const int32_t to = std::min<int32_t>(picture.runs[r].second, right);
      if (from < to) CopyPixels(dest + from, source + from, to - from);
    }
  }
}

// A larger blit, sampled as it is drawn.
void BlitSampled(const TPixelTarget& target, const TRect& destRect, const TRect& srcRect,
                 const TPicture& source, const TPictureCache::KeyRuns* runs, const TRect& visible) {
  const int64_t destW = destRect.Width(), destH = destRect.Height();
  const int64_t srcW = srcRect.Width(), srcH = srcRect.Height();
  const int32_t spanWidth = visible.Width();
  // Work space of each thread, reused by every large blit: no allocation per frame.
  thread_local std::vector<int32_t> columnMap, firstColumn;
  if (columnMap.size() < static_cast<size_t>(spanWidth)) columnMap.resize(spanWidth);
  TSampler columns(visible.Left - destRect.Left, srcW, destW);
  for (int32_t i = 0; i < spanWidth; ++i, columns.Next())
    columnMap[i] = srcRect.Left + columns.Sample();

  const int32_t* map = columnMap.data();
  // An enlarging blit samples a source row for several destination rows in a row: the first of
  // them is sampled, the others copy what it got.
  int32_t lastSy = -1;
  const uint32_t* lastRow = nullptr;

  if (runs == nullptr) {
    const size_t rowBytes = static_cast<size_t>(spanWidth) * sizeof(uint32_t);
    TSampler rows(visible.Top - destRect.Top, srcH, destH);
    for (int32_t y = visible.Top; y < visible.Bottom; ++y, rows.Next()) {
      const int32_t sy = srcRect.Top + rows.Sample();
      uint32_t* destRow = target.Row(y) + visible.Left;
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
  firstColumn.assign(static_cast<size_t>(srcRight - srcLeft) + 1, -1);
  for (int32_t i = spanWidth - 1; i >= 0; --i)
    firstColumn[map[i] - srcLeft] = i;
  firstColumn[srcRight - srcLeft] = spanWidth;
  for (int32_t c = srcRight - srcLeft - 1; c >= 0; --c) {  // columns a shrinking blit skips
    if (firstColumn[c] < 0) firstColumn[c] = firstColumn[c + 1];
  }
  const int32_t* first = firstColumn.data();
  TSampler rows(visible.Top - destRect.Top, srcH, destH);
  for (int32_t y = visible.Top; y < visible.Bottom; ++y, rows.Next()) {
    const int32_t sy = srcRect.Top + rows.Sample();
    const uint32_t* srcRow = source.Row(sy);
    uint32_t* destRow = target.Row(y) + visible.Left;
    const bool repeat = sy == lastSy;
    const uint32_t end = runs->rowStart[static_cast<size_t>(sy) + 1];
    for (uint32_t r = runs->rowStart[static_cast<size_t>(sy)]; r < end; ++r) {
      const int32_t left = std::max(runs->runs[r].first, srcLeft);
      const int32_t right = std::min(runs->runs[r].second, srcRight);
      if (left >= right) continue;
      const int32_t from = first[left - srcLeft], to = first[right - srcLeft];
      if (repeat) {  // the same ink at the same places as the row above
        CopyPixels(destRow + from, lastRow + from, to - from);
        continue;
      }
      for (int32_t i = from; i < to; ++i)
        destRow[i] = srcRow[map[i]];
    }
    lastSy = sy;
    lastRow = destRow;
  }
}

}  // namespace

TPixelTarget::TPixelTarget(QImage& target)
    : image(&target),
      pixels(reinterpret_cast<uint32_t*>(target.bits())),
      stride(target.bytesPerLine() / 4),
      bounds(RectOfSize(target.width(), target.height())) {}

const TPictureCache::KeyRuns& TPictureCache::RunsFor(const TPicture& picture, uint32_t key) {
  const uint32_t stored = StoredKey(key);
  if (runs_.valid && runs_.key == stored) return runs_;
  runs_.valid = true;
  runs_.key = stored;
  runs_.rowStart.assign(static_cast<size_t>(picture.height) + 1, 0);
  runs_.runs.clear();
  for (int32_t y = 0; y < picture.height; ++y) {
    runs_.rowStart[static_cast<size_t>(y)] = static_cast<uint32_t>(runs_.runs.size());
    const uint32_t* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width;) {
      if (row[x] == stored) {
        ++x;
        continue;
      }
      const int32_t left = x;
      while (x < picture.width && row[x] != stored)
        ++x;
      runs_.runs.emplace_back(left, x);
    }
  }
  runs_.rowStart[static_cast<size_t>(picture.height)] = static_cast<uint32_t>(runs_.runs.size());
  return runs_;
}

TRect BlitFootprint(const TDrawRecord& blit, const TPicture& picture, TPictureCache& cache) {
  if (!blit.keyed) return blit.bounds;
  const TRect& dest = blit.dest;
  if (TStretchCache::Keeps(dest.Width(), dest.Height())) {
    // The picture as it will be drawn, kept for the drawing.
    const TRect& ink = cache.Stretched()
                           .Get(picture.pixels, picture.stride, blit.src, dest.Width(),
                                dest.Height(), StoredKey(picture.key))
                           .ink;
    return TRect{dest.Left + ink.Left, dest.Top + ink.Top, dest.Left + ink.Right,
                 dest.Top + ink.Bottom}
        .Intersected(blit.bounds);
  }
  return InkFootprint(dest, blit.src, picture.ink).Intersected(blit.bounds);
}

void BlitPicture(const TPixelTarget& target, const TDrawRecord& blit, const TPicture& picture,
                 TPictureCache& cache, const TRect& clip, bool prepared) {
  const TRect& destRect = blit.dest;
  const TRect visible = destRect.Intersected(clip);
  if (visible.Empty()) return;
  const uint32_t key = StoredKey(picture.key);
  if (TStretchCache::Keeps(destRect.Width(), destRect.Height())) {
    const uint32_t stretchedKey = blit.keyed ? key : ~0u;
    const TStretchedPicture* stretched =
        prepared
            ? cache.Stretched().Find(blit.src, destRect.Width(), destRect.Height(), stretchedKey)
            : &cache.Stretched().Get(picture.pixels, picture.stride, blit.src, destRect.Width(),
                                     destRect.Height(), stretchedKey);
    if (stretched != nullptr)
      return BlitStretched(target, destRect, visible, *stretched, blit.keyed);
  }
  BlitSampled(target, destRect, blit.src, picture,
              blit.keyed ? &cache.RunsFor(picture, picture.key) : nullptr, visible);
}

}  // namespace tess
