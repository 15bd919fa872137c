#pragma once
// The pictures blitted from, as textures on the device, uploaded when their pixels change. The
// symbols' pictures share one atlas texture (packed in shelves), so that a frame is a draw call or
// two; a background picture gets a texture of its own, and a picture larger than any texture of
// the device is sampled on the processor first, by the blits' own rule.
//
// Needs the composer's context current.
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "render/frame/framerecorder.h"

namespace tess {

class TGlTextures {
 public:
  // Where a blit reads its texels: the texture and the blit as it reads it there.
  struct TPlace {
    uint32_t texture = 0;
    TRect dest, src;  // src in the texture's texels
  };

  // `beforeUpload(texture)` runs before a texture's pixels are replaced, so that drawings batched
  // from the old pixels are drawn first.
  explicit TGlTextures(std::function<void(uint32_t texture)> beforeUpload);
  ~TGlTextures();
  TGlTextures(const TGlTextures&) = delete;
  TGlTextures& operator=(const TGlTextures&) = delete;

  // Starts a frame: an atlas found full last frame is packed afresh.
  void BeginFrame();
  // Ends a frame: a picture unused for a while gives its texture back.
  void EndFrame();
  // The place of a blit's pixels, uploaded where they changed; false for a picture without pixels.
  bool PlaceOf(const TDrawOp& blit, TPlace& place);

  // Where a picture's texels are: its texture, and the top left of its pixels there (a blit
  // reads them at its own source rectangle moved by that).
  struct TAtlasSpot {
    uint32_t id = 0;  // 0: nothing recent
    int32_t x = 0, y = 0;
  };
  // The spot of a picture asked for lately; null when it has no texture at the blit's version
  // yet, or has to be sampled: PlaceOf then.
  const TAtlasSpot* RecentPlace(const TDrawOp& blit) {
    // A frame's tens of thousands of symbols come from a few hundred pictures: the slot says
    // where, and neither the picture nor the table is looked at.
    Recent* recent = RecentOf(blit.source);
    if (recent == nullptr || recent->version != blit.sourceVersion || recent->spot.id == 0)
        [[unlikely]]
      return nullptr;
    recent->used = frame_;
    return &recent->spot;
  }

  size_t DeviceBytes() const;

 private:
  struct Texture {
    uint32_t id = 0;
    bool own = false;  // a texture of its own, deleted with the entry
    int32_t x = 0, y = 0;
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
    const TDirectDrawSurface* source = nullptr;
    uint64_t version = 0;
    TRect src, dest, bounds;
    friend bool operator==(const SampledBlit&, const SampledBlit&) = default;
  };

  // The slot of `recent_` a picture's address goes to.
  static size_t RecentSlot(const TDirectDrawSurface* source) {
    // The address's middle bits, mixed: heap objects lie at least 16 bytes apart.
    return static_cast<size_t>(
        ((reinterpret_cast<uintptr_t>(source) >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
  }
  const Texture* TextureOf(const TDrawOp& blit);
  bool FitsTextures(const TDrawOp& blit) const;
  const Texture* SampledTextureOf(const TDrawOp& blit);
  bool PlaceInAtlas(int32_t width, int32_t height, Texture& texture);
  void ClearAtlas();

  std::function<void(uint32_t)> beforeUpload_;
  int32_t maxTextureSize_ = 2048;
  uint64_t frame_ = 0;
  std::unordered_map<const TDirectDrawSurface*, Texture> textures_;
  // Pictures asked for lately, by address: most drawings find theirs here without hashing. (The
  // glyphs alone are 750 pictures.)
  static constexpr int kRecentBits = 11;
  static constexpr size_t kRecent = size_t{1} << kRecentBits;
  // What a blit needs of its picture's texture, kept in the slot itself: most blits read one
  // slot and nothing else. `used` is the frame it was last read in; the table entry's own
  // `lastUsed` hears of it at the sweep.
  struct Recent {
    const TDirectDrawSurface* source = nullptr;
    Texture* texture = nullptr;
    uint64_t version = 0;
    uint64_t used = 0;
    TAtlasSpot spot;
  };
  // A picture may sit in either slot of its pair (a few hundred pictures share the table, and
  // two that meet in one slot would push each other out blit after blit).
  Recent* RecentOf(const TDirectDrawSurface* source) {
    const size_t slot = RecentSlot(source);
    if (recent_[slot].source == source) return &recent_[slot];
    if (recent_[slot ^ 1].source == source) return &recent_[slot ^ 1];
    return nullptr;
  }
  void Remember(const TDirectDrawSurface* source, Texture& texture);
  void ForgetRecent();
  std::array<Recent, kRecent> recent_{};
  uint32_t atlas_ = 0;
  std::vector<Shelf> shelves_;
  bool atlasFull_ = false;  // cleared and packed afresh at the next frame
  SampledBlit sampledBlit_;
  Texture sampled_;
};

}  // namespace tess
