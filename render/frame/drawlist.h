#pragma once
// What a frame draws: a list of records in drawing order (fills, stretched blits, texts) that
// name their pictures by a small number, and the table of those pictures beside it. Nothing in
// either points into a backend or into the surfaces that made them, so any backend takes the
// whole list and keeps what it wants of it (the processor its last frame and the pictures it
// stretched, the device its textures), each by picture number and version.
#include <QFont>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/colour.h"
#include "render/frame/rect.h"

namespace tess {

// A picture's number in its table: small and dense, so that a backend keeps what it knows of
// each picture in an array. A number let go is given out again, under a new version.
using TPictureId = uint32_t;

// A picture's pixels where its surface keeps them: raw 0x00RRGGBB values (the top byte is not
// looked at), `stride` pixels from one row to the next.
struct TPicture {
  const uint32_t* pixels = nullptr;  // the first row; null for a picture without pixels
  ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t key = 0;      // the colour key, a raw value
  uint64_t version = 0;  // new whenever the pixels may have changed; unique in the process
  TRect ink;             // the box of the pixels that are not of the key

  const uint32_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
  TRect Bounds() const { return RectOfSize(width, height); }
};

// The pictures a drawing surface's frames are drawn from. Their surfaces keep their entries up
// to date; backends only read them, between frames from one thread, during a frame from two.
class TPictureTable {
 public:
  TPictureId Add();
  // The number may be given out again; what a backend kept of it is known stale by the version.
  void Release(TPictureId id);
  TPicture& operator[](TPictureId id) { return pictures_[id]; }
  const TPicture& operator[](TPictureId id) const { return pictures_[id]; }
  // Every number in use lies below this.
  size_t Size() const { return pictures_.size(); }

 private:
  std::vector<TPicture> pictures_;
  std::vector<TPictureId> free_;
};

// A new version number for pixels that changed, unique in the process (the engines of several
// monitors share pictures' numbers with none, but a test may compare their versions).
uint64_t NextPictureVersion();

// The box of a picture's pixels that are not `key`; empty when there are none.
TRect InkBoxOf(const TPicture& picture, uint32_t key);

struct TDrawRecord {
  enum class Kind : uint8_t { kFill, kBlit, kText };
  TRect bounds;  // every pixel it may change, within the frame
  TRect dest;    // blit: the destination rectangle, maybe reaching out of the frame
  TRect src;     // blit: the rectangle of the picture stretched onto it
  // Fill: the raw pixel value. Blit: the picture's number. Text: its index in the texts.
  uint32_t value = 0;
  Kind kind = Kind::kFill;
  bool keyed = false;  // blit: the picture's pixels of its colour key are not drawn
};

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

// One frame as recorded, and the place to record the next: a backend may take its records and
// texts (leaving it empty) or only read them.
struct TDrawList {
  TRect surface;  // the frame's size
  std::vector<TDrawRecord> records;
  std::vector<TTextOp> texts;

  void Fill(const TRect& bounds, uint32_t value) {
    records.push_back({bounds, {}, {}, value, TDrawRecord::Kind::kFill, false});
  }
  // Made in place: the scenes record tens of thousands a frame.
  void Blit(const TRect& bounds, const TRect& dest, const TRect& src, TPictureId picture,
            bool keyed) {
    records.push_back({bounds, dest, src, picture, TDrawRecord::Kind::kBlit, keyed});
  }
  void Text(const TRect& bounds, TTextOp text);
  bool Empty() const { return records.empty(); }
  void Clear() {
    records.clear();
    texts.clear();
  }
};

// A recorded frame and the pictures it draws from, as a backend is given it.
struct TFrameView {
  TRect surface;
  std::span<const TDrawRecord> records;
  std::span<const TTextOp> texts;
  const TPictureTable& pictures;
};

// The pixels a drawing can change: a keyed blit's see-through margins change none.
TRect InkBox(const TDrawRecord& record, const TPictureTable& pictures);

// Whether a drawing paints every pixel of `area` without looking at what was there.
bool Covers(const TDrawRecord& record, const TRect& area);

// Whether two fills or blits, the blits from pictures at the versions given, write the same
// pixels over the same pixels (texts compare their words apart).
bool SameDrawing(const TDrawRecord& a, uint64_t versionA, const TDrawRecord& b, uint64_t versionB);

// The version of the picture a record draws from, as the table has it now; 0 for fills and
// texts.
inline uint64_t PictureVersionOf(const TDrawRecord& record, const TPictureTable& pictures) {
  return record.kind == TDrawRecord::Kind::kBlit ? pictures[record.value].version : 0;
}

}  // namespace tess
