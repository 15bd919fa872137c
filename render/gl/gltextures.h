#pragma once
// The pictures blitted from, as textures on the device, uploaded when their version changes. The
// symbols' pictures share one atlas texture (packed in shelves), so that a frame is a draw call or
// two; a picture larger than the atlas takes gets a texture of its own (a background picture),
// and one larger than any texture of the device is sampled on the processor first, by the blits'
// own rule. What the device holds of each picture is kept by picture number, in a flat table.
//
// Needs the composer's context current.
#include <cstdint>
#include <functional>
#include <vector>

#include "render/frame/drawlist.h"

namespace tess {

class TGlTextures {
 public:
  // Where a blit reads its texels: the texture, where the picture lies in it and its colour key.
  // A picture sampled first (larger than any texture) holds the blit's own pixels, one to one.
  struct TPlace {
    uint32_t texture = 0;
    int32_t x = 0, y = 0;
    uint32_t key = 0;
    bool sampled = false;
    // The blit's destination and source as it reads them there.
    TRect Dest(const TDrawRecord& blit) const { return sampled ? blit.bounds : blit.dest; }
    TRect Src(const TDrawRecord& blit) const {
      return (sampled ? RectOfSize(blit.bounds.Width(), blit.bounds.Height()) : blit.src)
          .Translated(x, y);
    }
  };

  // `beforeUpload(texture)` runs before a texture's pixels are replaced, so that drawings batched
  // from the old pixels are drawn first.
  explicit TGlTextures(std::function<void(uint32_t texture)> beforeUpload);
  ~TGlTextures();
  TGlTextures(const TGlTextures&) = delete;
  TGlTextures& operator=(const TGlTextures&) = delete;

  // Starts a frame drawn from `pictures`, which holds every picture the frame's blits name: an
  // atlas found full last frame is packed afresh, and the pictures drawn into since they were
  // uploaded are known (once a frame, so that a blit reads what the device holds of its picture
  // and nothing of the table).
  void BeginFrame(const TPictureTable& pictures);
  // Ends a frame: a picture unused for a while gives its texture back.
  void EndFrame();

  enum class TPlacing { kPlaced, kNoPixels, kTooLarge };
  // The place of a blit's pixels and its picture's key, uploaded where they changed. A picture
  // without pixels (its surface went since) has none; one larger than any texture is sampled to
  // the blit's pixels unless those are too many too. Inline: most blits of a frame come from a
  // few hundred pictures already on the device, found by number.
  TPlacing PlaceOf(const TDrawRecord& blit, const TPictureTable& pictures, TPlace& place) {
    // (Every number of the frame's table has its entry since BeginFrame.)
    Texture& texture = textures_[blit.value];
    if (texture.current) [[likely]] {
      texture.lastUsed = frame_;
      place = {texture.id, texture.x, texture.y, texture.key, false};
      return TPlacing::kPlaced;
    }
    return PlaceAfresh(blit, pictures[blit.value], place);
  }

  // The atlas's side, and the largest picture put there: the device promises textures of 2048
  // pixels a side.
  static constexpr int32_t kAtlasSize = 2048;
  static constexpr int32_t kAtlasLargest = 512;

  size_t DeviceBytes() const;
  // How many pictures have a place on the device now (tests).
  size_t PicturesPlaced() const;

 private:
  // What the device holds of one picture: where its texels are and at what version.
  struct Texture {
    uint32_t id = 0;       // 0: nothing yet
    bool own = false;      // a texture of its own, deleted with the entry
    bool current = false;  // holds the picture's version as the frame's table has it
    int32_t x = 0, y = 0;
    uint32_t key = 0;
    uint64_t version = 0;
    int32_t width = 0, height = 0;
    uint64_t lastUsed = 0;
  };
  // A row of the atlas, filled left to right with pictures no taller than it.
  struct Shelf {
    int32_t y = 0, height = 0, used = 0;
  };
  // The last blit from a picture too large for a texture, by what decides its pixels.
  struct SampledBlit {
    TPictureId picture = 0;
    uint64_t version = 0;
    TRect src, dest, bounds;
    friend bool operator==(const SampledBlit&, const SampledBlit&) = default;
  };

  TPlacing PlaceAfresh(const TDrawRecord& blit, const TPicture& picture, TPlace& place);
  const Texture* TextureOf(const TDrawRecord& blit, const TPicture& picture);
  bool Upload(const TPicture& picture, Texture& texture);
  const Texture* SampledTextureOf(const TDrawRecord& blit, const TPicture& picture);
  bool PlaceInAtlas(int32_t width, int32_t height, Texture& texture);
  void ClearAtlas();
  void Forget(Texture& texture);

  std::function<void(uint32_t)> beforeUpload_;
  int32_t maxTextureSize_ = 2048;
  uint64_t frame_ = 0;
  std::vector<Texture> textures_;  // by picture number
  uint32_t atlas_ = 0;
  std::vector<Shelf> shelves_;
  bool atlasFull_ = false;  // cleared and packed afresh at the next frame
  SampledBlit sampledBlit_;
  Texture sampled_;
};

}  // namespace tess
