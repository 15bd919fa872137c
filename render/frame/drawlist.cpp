/*
 * Hands out picture numbers from a table that reuses released ones before it grows, and version
 * numbers from one counter for the whole process. It also finds a picture's ink box against a key
 * and records texts. The remaining helpers answer what a backend asks of records: which pixels one
 * can change, whether it paints an area fully, and whether two draw alike. A reused number is told
 * apart only by its picture's version.
 */
#include "render/frame/drawlist.h"

#include <atomic>

namespace tess {

namespace {

// Versions are unique across tables and engines, so that a number given out again never
// matches what was kept of the picture it named before.
std::atomic<uint64_t> lastVersion{0};

}  // namespace

// Pre-increment makes the first version 1, so 0, which PictureVersionOf gives fills and texts, is
// never handed out.
uint64_t NextPictureVersion() {
  return ++lastVersion;
}

TPictureId TPictureTable::Add() {
  if (!free_.empty()) {
    const TPictureId id = free_.back();
    free_.pop_back();
    return id;
  }
  pictures_.emplace_back();
  return static_cast<TPictureId>(pictures_.size() - 1);
}

void TPictureTable::Release(TPictureId id) {
  // The entry is reset to null pixels and version 0 before its number can be reused.
  pictures_[id] = TPicture{};
  free_.push_back(id);
}

TRect InkBoxOf(const TPicture& picture, uint32_t key) {
  TRect ink{picture.width, picture.height, 0, 0};
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint32_t* row = picture.Row(y);
    int32_t left = 0, right = picture.width;
    while (left < right && (row[left] & 0xFFFFFF) == key)
      ++left;
    if (left == right) continue;
    // No bound check is needed: row[left] is not the key, so this scan stops at right - 1 == left
    // at the latest.
    while ((row[right - 1] & 0xFFFFFF) == key)
      --right;
    ink = {std::min(ink.Left, left), std::min(ink.Top, y), std::max(ink.Right, right), y + 1};
  }
  return ink.Empty() ? TRect{} : ink;
}

void TDrawList::Text(const TRect& bounds, TTextOp text) {
  records.push_back(
      {bounds, {}, {}, static_cast<uint32_t>(texts.size()), TDrawRecord::Kind::kText, false});
  texts.push_back(std::move(text));
}

TRect InkBox(const TDrawRecord& record, const TPictureTable& pictures) {
  // A keyed blit changes only where its picture's ink lands, still clipped to its bounds.
  if (record.kind != TDrawRecord::Kind::kBlit || !record.keyed) return record.bounds;
  return InkFootprint(record.dest, record.src, pictures[record.value].ink)
      .Intersected(record.bounds);
}

bool Covers(const TDrawRecord& record, const TRect& area) {
  const bool opaque = record.kind == TDrawRecord::Kind::kFill ||
                      (record.kind == TDrawRecord::Kind::kBlit && !record.keyed);
  // A keyed blit never covers, because its key pixels leave what was there.
  return opaque && record.bounds.Intersected(area) == area;
}

bool SameDrawing(const TDrawRecord& a, uint64_t versionA, const TDrawRecord& b, uint64_t versionB) {
  if (a.kind != b.kind || a.bounds != b.bounds || a.value != b.value) return false;
  switch (a.kind) {
    case TDrawRecord::Kind::kFill:
      return true;
    case TDrawRecord::Kind::kBlit:
      // A blit also needs the same stretch and the same picture version, since a reused number
      // keeps its value when its pixels change.
      return a.dest == b.dest && a.src == b.src && versionA == versionB && a.keyed == b.keyed;
    case TDrawRecord::Kind::kText:
      return false;
  }
  return false;
}

}  // namespace tess
