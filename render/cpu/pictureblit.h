#pragma once
// Stretched blits on the processor: a picture of the draw list onto a frame's pixels, by the
// nearest-pixel rule, clipped without changing the mapping, with or without its colour key.
// What the processor keeps of each picture to draw it fast (the runs of its ink, the sizes it
// was stretched to) lives here, one TPictureCache per picture, made anew with each version.
#include <QImage>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/cpu/stretchcache.h"
#include "render/frame/drawlist.h"

namespace tess {

// Where a frame is drawn: rows of raw pixels, `stride` apart, and the picture that holds them
// (text is drawn through the GUI layer's painter on it).
struct TPixelTarget {
  QImage* image = nullptr;
  uint32_t* pixels = nullptr;
  ptrdiff_t stride = 0;
  TRect bounds;

  explicit TPixelTarget(QImage& target);
  uint32_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
};

class TPictureCache {
 public:
  // The runs of pixels that differ from a key, row by row, so that a keyed blit copies ink and
  // skips the see-through rest without testing it pixel by pixel.
  struct KeyRuns {
    bool valid = false;
    uint32_t key = 0;
    std::vector<uint32_t> rowStart;  // index of each row's first run; one extra at the end
    std::vector<std::pair<int32_t, int32_t>> runs;  // [left, right) columns
  };

  // Forgets what it kept when the picture is no longer the version it was made from.
  void Follow(const TPicture& picture) {
    if (picture.version == version_) return;
    version_ = picture.version;
    runs_.valid = false;
    stretched_.Clear();
  }
  // Made on first use; until the picture changes, looking never changes anything.
  const KeyRuns& RunsFor(const TPicture& picture, uint32_t key);
  TStretchCache& Stretched() { return stretched_; }

 private:
  uint64_t version_ = 0;
  KeyRuns runs_;
  TStretchCache stretched_;
};

// The frame's pixels a blit can change: with a colour key only those that show the picture's
// ink. Keeps the picture stretched where it will be drawn from that (see BlitPicture).
TRect BlitFootprint(const TDrawRecord& blit, const TPicture& picture, TPictureCache& cache);

// Draws a blit into `target`, limited to `clip`. With `prepared`, only reads what BlitFootprint
// and RunsFor made before (two threads may draw at once then); otherwise makes what it needs.
void BlitPicture(const TPixelTarget& target, const TDrawRecord& blit, const TPicture& picture,
                 TPictureCache& cache, const TRect& clip, bool prepared);

}  // namespace tess
