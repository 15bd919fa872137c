/*
 * Keeps, by picture number, what the device holds of each picture a frame blits from, and uploads
 * a picture again when its version changes. BeginFrame marks each entry current or not against the
 * frame's table. PlaceOf answers current entries inline and sends the rest through PlaceAfresh,
 * which puts them in the shared atlas, in a texture of their own, or, when a picture is larger
 * than the device allows, in one texture holding the blit's pixels sampled on the processor.
 * EndFrame now and then gives back idle textures.
 */
#include "render/gl/gltextures.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <utility>

#include "render/frame/sampling.h"
#include "render/gl/glprogram.h"

namespace tess {

namespace {

// A picture unused for this many frames gives its texture back (a sprite size that is gone, a
// replaced background).
constexpr uint64_t kTextureIdleFrames = 120;
constexpr uint64_t kSweepFrames = 30;

}  // namespace

TGlTextures::TGlTextures(std::function<void(uint32_t texture)> beforeUpload)
    : beforeUpload_(std::move(beforeUpload)) {
  // The device's limit is asked for once, so the context must be current here; PlaceAfresh
  // compares each picture against it.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
}

TGlTextures::~TGlTextures() {
  for (Texture& texture : textures_)
    Forget(texture);
  if (atlas_ != 0) glDeleteTextures(1, &atlas_);
  if (sampled_.id != 0) glDeleteTextures(1, &sampled_.id);
}

void TGlTextures::Forget(Texture& texture) {
  if (texture.own) glDeleteTextures(1, &texture.id);
  texture = {};
}

void TGlTextures::BeginFrame(const TPictureTable& pictures) {
  ++frame_;
  // The atlas is cleared before the loop below, so emptied atlas entries have id 0, come out not
  // current, and are packed again when they are next blitted.
  if (atlasFull_) ClearAtlas();
  // An entry for every number of the table, so that a blit looks its picture up unchecked.
  if (textures_.size() < pictures.Size()) textures_.resize(pictures.Size());
  for (size_t id = 0; id < textures_.size(); ++id) {
    Texture& texture = textures_[id];
    // An entry at version 3 whose picture is now at version 4 is not current, so it is uploaded
    // again on its next blit.
    texture.current = texture.id != 0 && id < pictures.Size() &&
                      texture.version == pictures[static_cast<TPictureId>(id)].version;
  }
}

TGlTextures::TPlacing TGlTextures::PlaceAfresh(const TDrawRecord& blit, const TPicture& picture,
                                               TPlace& place) {
  if (picture.pixels == nullptr) return TPlacing::kNoPixels;
  const bool fits = picture.width <= maxTextureSize_ && picture.height <= maxTextureSize_;
  const Texture* texture = fits ? TextureOf(blit, picture) : SampledTextureOf(blit, picture);
  if (texture == nullptr) return TPlacing::kTooLarge;
  place = {texture->id, texture->x, texture->y, picture.key, !fits};
  return TPlacing::kPlaced;
}

bool TGlTextures::PlaceInAtlas(int32_t width, int32_t height, Texture& texture) {
  if (width > kAtlasLargest || height > kAtlasLargest) return false;
  if (atlas_ == 0) {
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kAtlasSize, kAtlasSize);
    UseNearestTexels(true);
  }
  for (Shelf& shelf : shelves_) {
    // A shelf much taller than the picture would waste the rest of its height.
    if (shelf.height >= height && shelf.height <= height * 2 && shelf.used + width <= kAtlasSize) {
      texture.x = shelf.used;
      texture.y = shelf.y;
      shelf.used += width;
      return true;
    }
  }
  // Shelves stack downward: after shelves at 0 (height 40) and 40 (height 64), the next one starts
  // at 104.
  const int32_t top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
  if (top + height > kAtlasSize) {
    // No room is made now: the caller gives the entry a texture of its own, and BeginFrame clears
    // the atlas at the next frame.
    atlasFull_ = true;
    return false;
  }
  shelves_.push_back({top, height, width});
  texture.x = 0;
  texture.y = top;
  return true;
}

// Everything in the atlas goes (between frames): it is packed again as the pictures are used.
void TGlTextures::ClearAtlas() {
  for (Texture& texture : textures_) {
    // Entries with own keep their textures, and every atlas entry is emptied, so an old place is
    // never read once its shelves are reused.
    if (!texture.own) texture = {};
  }
  shelves_.clear();
  atlasFull_ = false;
}

const TGlTextures::Texture* TGlTextures::TextureOf(const TDrawRecord& blit,
                                                   const TPicture& picture) {
  Texture& texture = textures_[blit.value];
  // Drawings batched so far may read the pixels this upload replaces: they are drawn first.
  if (texture.id != 0) beforeUpload_(texture.id);
  // A new size needs new room, so the old place is dropped and the picture is placed again. With
  // an unchanged size, only its pixels are replaced.
  if (texture.id == 0 || texture.width != picture.width || texture.height != picture.height) {
    Forget(texture);
    texture.width = picture.width;
    texture.height = picture.height;
    if (PlaceInAtlas(texture.width, texture.height, texture)) {
      texture.id = atlas_;
    } else {
      // Too large for the atlas, or the atlas is full until the next frame packs it afresh.
      texture.own = true;
      glGenTextures(1, &texture.id);
      glBindTexture(GL_TEXTURE_2D, texture.id);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, texture.width, texture.height);
      UseNearestTexels(true);
    }
  }
  texture.lastUsed = frame_;
  glBindTexture(GL_TEXTURE_2D, texture.id);
  // The bytes as they lie in memory: no conversion on the way.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(picture.stride));
  glTexSubImage2D(GL_TEXTURE_2D, 0, texture.x, texture.y, picture.width, picture.height, GL_RGBA,
                  GL_UNSIGNED_BYTE, picture.pixels);
  // This is reset so that later uploads, such as the sampled one below, read rows packed at their
  // width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  texture.version = picture.version;
  texture.key = picture.key;
  texture.current = true;
  return &texture;
}

const TGlTextures::Texture* TGlTextures::SampledTextureOf(const TDrawRecord& blit,
                                                          const TPicture& picture) {
  // Only the blit's bounds are sampled, so this texture can stay under the limit even when the
  // picture does not.
  const TRect& area = blit.bounds;
  if (area.Width() > maxTextureSize_ || area.Height() > maxTextureSize_) return nullptr;
  const SampledBlit wanted{blit.value, picture.version, blit.src, blit.dest, area};
  // One sampled texture is kept: the same blit of the same picture version reuses it, while two
  // such blits taking turns resample each time.
  if (sampled_.id != 0 && sampledBlit_ == wanted) return &sampled_;
  std::vector<uint32_t> sampled(static_cast<size_t>(area.Width()) * area.Height());
  for (int32_t y = 0; y < area.Height(); ++y) {
    // Each row of the bounds maps to one source row. Its offset from the destination's top is
    // scaled by source height over destination height, then moved by the source's top.
    const int32_t sy = blit.src.Top + SampleOf(area.Top + y - blit.dest.Top, blit.src.Height(),
                                               blit.dest.Height());
    const uint32_t* in = picture.Row(sy) + blit.src.Left;
    uint32_t* out = sampled.data() + static_cast<ptrdiff_t>(y) * area.Width();
    TSampler sx(area.Left - blit.dest.Left, blit.src.Width(), blit.dest.Width());
    for (int32_t x = 0; x < area.Width(); ++x, sx.Next())
      out[x] = in[sx.Sample()];
  }
  if (sampled_.id != 0) beforeUpload_(sampled_.id);
  if (sampled_.width != area.Width() || sampled_.height != area.Height()) {
    if (sampled_.id != 0) glDeleteTextures(1, &sampled_.id);
    sampled_ = {};
    sampled_.own = true;
    sampled_.width = area.Width();
    sampled_.height = area.Height();
    glGenTextures(1, &sampled_.id);
    glBindTexture(GL_TEXTURE_2D, sampled_.id);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, sampled_.width, sampled_.height);
    UseNearestTexels(true);
  }
  glBindTexture(GL_TEXTURE_2D, sampled_.id);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.Width(), area.Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                  sampled.data());
  sampledBlit_ = wanted;
  return &sampled_;
}

void TGlTextures::EndFrame() {
  // With a sweep every 30 frames and 120 idle frames allowed, a picture last used at frame 29 is
  // given back at the sweep of frame 150, since 150 - 29 = 121.
  if (frame_ % kSweepFrames != 0) return;  // a walk over every texture: now and then is enough
  for (Texture& texture : textures_) {
    if (texture.id != 0 && frame_ - texture.lastUsed > kTextureIdleFrames) Forget(texture);
  }
}

size_t TGlTextures::DeviceBytes() const {
  size_t bytes = 0;
  // At 4 bytes a texel, the atlas counts 2048 * 2048 * 4 = 16,777,216 bytes once, however many
  // pictures it holds; entries placed in it add nothing below.
  if (atlas_ != 0) bytes += size_t{kAtlasSize} * kAtlasSize * 4;
  bytes += static_cast<size_t>(sampled_.width) * static_cast<size_t>(sampled_.height) * 4;
  for (const Texture& texture : textures_) {
    if (texture.own)
      bytes += static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4;
  }
  return bytes;
}

size_t TGlTextures::PicturesPlaced() const {
  return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                           [](const Texture& t) { return t.id != 0; }));
}

}  // namespace tess
