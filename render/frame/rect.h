#pragma once
// A rectangle in surface pixels with exclusive right and bottom edges, as blits and clipping use
// them (QRect's inclusive right edge would invite off-by-one errors here).
#include <algorithm>
#include <cstdint>

namespace tess {

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  // Empty unless right > left and bottom > top, compared as signed numbers.
  constexpr bool Empty() const { return Right <= Left || Bottom <= Top; }

  constexpr TRect Intersected(const TRect& o) const {
    return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
            std::min(Bottom, o.Bottom)};
  }
  constexpr TRect Translated(int32_t dx, int32_t dy) const {
    return {Left + dx, Top + dy, Right + dx, Bottom + dy};
  }
  constexpr bool Intersects(const TRect& o) const { return !Intersected(o).Empty(); }
  constexpr TRect United(const TRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
            std::max(Bottom, o.Bottom)};
  }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect RectOfSize(int32_t width, int32_t height) {
  return {0, 0, width, height};
}

// The first offset of a `destSize`-long span whose sample lies at source offset `c` or beyond,
// by the nearest-pixel rule of stretched blits: ceil((2c * destSize - srcSize) / (2 srcSize)),
// within 0..destSize.
constexpr int32_t FirstShowing(int64_t c, int64_t srcSize, int64_t destSize) {
  const int64_t n = 2 * c * destSize - srcSize, d = 2 * srcSize;
  int64_t q = n / d;
  if (n % d != 0 && n > 0) ++q;
  return static_cast<int32_t>(std::clamp<int64_t>(q, 0, destSize));
}

// The destination pixels that a stretched blit of `src` onto `dest` samples from `srcInk` (a box
// in the source): the only ones a keyed blit can change when that box holds the source's ink.
constexpr TRect InkFootprint(const TRect& dest, const TRect& src, const TRect& srcInk) {
  const TRect ink = srcInk.Intersected(src);
  if (ink.Empty()) return {};
  const int64_t sw = src.Width(), sh = src.Height();
  const int64_t dw = dest.Width(), dh = dest.Height();
  return {dest.Left + FirstShowing(ink.Left - src.Left, sw, dw),
          dest.Top + FirstShowing(ink.Top - src.Top, sh, dh),
          dest.Left + FirstShowing(ink.Right - src.Left, sw, dw),
          dest.Top + FirstShowing(ink.Bottom - src.Top, sh, dh)};
}

}  // namespace tess
