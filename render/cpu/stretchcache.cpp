/*
 * Keeps small pictures stretched once to a destination size, with each row's runs of non-key
 * pixels and a box around all ink, so that keyed blits copy runs instead of testing pixels. Get
 * first tries the entry found last, then scans every entry, and otherwise fills a slot through
 * Stretch. Once kMaxEntries entries exist, slots are overwritten in turn through next_. Find does
 * the same match but changes no state.
 */
#include "render/cpu/stretchcache.h"

#include <algorithm>

namespace tess {

namespace {

// Needs out.source, width, height and key set first. SampleOf picks the source row and column for
// each destination one, so one pass both copies the pixels and builds the runs.
void Stretch(const uint32_t* pixels, ptrdiff_t stride, TStretchedPicture& out) {
  const TRect& src = out.source;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  out.ink = {};
  // Holds height + 1 offsets so that row y's runs are always runStart[y] up to runStart[y + 1],
  // the last row included; the final offset is written after the loop.
  out.runStart.assign(static_cast<size_t>(out.height) + 1, 0);
  out.runs.clear();
  for (int32_t y = 0; y < out.height; ++y) {
    const uint32_t* from = pixels + (src.Top + SampleOf(y, src.Height(), out.height)) * stride;
    uint32_t* to = out.pixels.data() + static_cast<ptrdiff_t>(y) * out.width;
    out.runStart[static_cast<size_t>(y)] = static_cast<uint32_t>(out.runs.size());
    for (int32_t x = 0; x < out.width; ++x) {
      to[x] = from[src.Left + SampleOf(x, src.Width(), out.width)];
      if (to[x] == out.key) continue;
      // A pixel extends the last run only if that run belongs to this row and ends just at x. For
      // example, ink at x = 3, 4, 5 gives one run (3, 6); a key at 6 and ink at 7 then start a new
      // run (7, 8).
      if (out.runs.size() > out.runStart[static_cast<size_t>(y)] && out.runs.back().second == x) {
        ++out.runs.back().second;  // the run goes on
      } else {
        out.runs.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(x + 1));
      }
    }
    // The row's ink spans from its first run's start to its last run's end; a row with no runs
    // gives 0..0 and adds nothing to ink.
    const auto first = out.runs.begin() + out.runStart[static_cast<size_t>(y)];
    const int32_t left = first != out.runs.end() ? first->first : 0;
    const int32_t right = first != out.runs.end() ? out.runs.back().second : 0;
    if (left < right) out.ink = out.ink.United({left, y, right, y + 1});
  }
  out.runStart[static_cast<size_t>(out.height)] = static_cast<uint32_t>(out.runs.size());
}

}  // namespace

// A linear scan without touching last_, so repeated calls see the same state.
const TStretchedPicture* TStretchCache::Find(const TRect& srcRect, int32_t width, int32_t height,
                                             uint32_t key) const {
  for (const TStretchedPicture& entry : entries_) {
    if (entry.width == width && entry.height == height && entry.key == key &&
        entry.source == srcRect)
      return &entry;
  }
  return nullptr;
}

const TStretchedPicture& TStretchCache::Get(const uint32_t* pixels, ptrdiff_t stride,
                                            const TRect& srcRect, int32_t width, int32_t height,
                                            uint32_t key) {
  const auto matches = [&](const TStretchedPicture& entry) {
    return entry.width == width && entry.height == height && entry.key == key &&
           entry.source == srcRect;
  };
  // The fast path: most blits of a picture repeat the size of the previous one.
  if (last_ < entries_.size() && matches(entries_[last_])) return entries_[last_];
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (!matches(entries_[e])) continue;
    last_ = e;
    return entries_[e];
  }
  TStretchedPicture* slot;
  // Reserving the full count once means emplace_back below never reallocates.
  if (entries_.capacity() < kMaxEntries) entries_.reserve(kMaxEntries);  // references stay valid
  if (entries_.size() < kMaxEntries) {
    slot = &entries_.emplace_back();
  } else {
    // With all 16 slots taken, the 17th new size replaces slot 0, the 18th slot 1, and so on;
    // references to a replaced slot now see the new picture.
    slot = &entries_[next_];
    next_ = (next_ + 1) % kMaxEntries;
  }
  // The slot's index is recovered from its address, so the next call with the same request hits
  // the fast path.
  last_ = static_cast<size_t>(slot - entries_.data());
  slot->source = srcRect;
  slot->width = width;
  slot->height = height;
  slot->key = key;
  // Runs last, because Stretch reads the source, size and key just stored in the slot.
  Stretch(pixels, stride, *slot);
  return *slot;
}

}  // namespace tess
