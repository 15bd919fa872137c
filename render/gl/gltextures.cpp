#include "render/gl/gltextures.h"

#include <GLES3/gl3.h>

#include <QImage>
#include <algorithm>
#include <utility>

#include "render/cpu/stretchcache.h"
#include "render/dx/surface.h"
#include "render/gl/glprogram.h"

namespace tess {

namespace {

// A picture unused for this many frames gives its texture back (a sprite size that is gone, a
// replaced background).
constexpr uint64_t kTextureIdleFrames = 120;
constexpr uint64_t kSweepFrames = 30;

// The atlas the pictures share (OpenGL ES 3.0 promises textures of 2048 pixels a side), and the
// largest picture put there: a background picture gets a texture of its own.
constexpr int32_t kAtlasSize = 2048;
constexpr int32_t kAtlasLargest = 512;

}  // namespace

TGlTextures::TGlTextures(std::function<void(uint32_t texture)> beforeUpload)
    : beforeUpload_(std::move(beforeUpload)) {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
}

TGlTextures::~TGlTextures() {
  for (auto& [surface, texture] : textures_) {
    if (texture.own) glDeleteTextures(1, &texture.id);
  }
  if (atlas_ != 0) glDeleteTextures(1, &atlas_);
  if (sampled_.id != 0) glDeleteTextures(1, &sampled_.id);
}

void TGlTextures::BeginFrame() {
  ++frame_;
  if (atlasFull_) ClearAtlas();
}

bool TGlTextures::PlaceOf(const TDrawOp& blit, TPlace& place) {
  const bool fits = FitsTextures(blit);
  const Texture* texture = fits ? TextureOf(blit) : SampledTextureOf(blit);
  if (texture == nullptr) return false;
  place.texture = texture->id;
  // A sampled picture holds exactly the pixels the blit writes, one to one.
  place.dest = fits ? blit.dest : blit.bounds;
  const TRect src = fits ? blit.src : RectOfSize(blit.bounds.Width(), blit.bounds.Height());
  place.src = {texture->x + src.Left, texture->y + src.Top, texture->x + src.Right,
               texture->y + src.Bottom};
  return true;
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
  const int32_t top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
  if (top + height > kAtlasSize) {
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
  ForgetRecent();  // before the entries it points at go
  for (auto it = textures_.begin(); it != textures_.end();) {
    it = it->second.own ? std::next(it) : textures_.erase(it);
  }
  shelves_.clear();
  atlasFull_ = false;
}

void TGlTextures::Remember(const TDirectDrawSurface* source, Texture& texture) {
  Recent* recent = RecentOf(source);
  if (recent == nullptr) {  // the pair's slot used longer ago goes
    const size_t slot = RecentSlot(source);
    recent = &recent_[recent_[slot].used <= recent_[slot ^ 1].used ? slot : slot ^ 1];
  }
  // The entry it pushes out hears when it was last used.
  if (recent->texture != nullptr && recent->source != source)
    recent->texture->lastUsed = std::max(recent->texture->lastUsed, recent->used);
  *recent = {source, &texture, texture.version, frame_, {texture.id, texture.x, texture.y}};
}

const TGlTextures::Texture* TGlTextures::TextureOf(const TDrawOp& op) {
  const TDirectDrawSurface& source = *op.source;
  const Recent* recent = RecentOf(&source);
  Texture& texture = recent != nullptr ? *recent->texture : textures_[&source];
  texture.lastUsed = frame_;
  // The version recorded with the drawing: the picture itself stays out of the cache.
  if (texture.id != 0 && texture.version == op.sourceVersion) {
    Remember(&source, texture);
    return &texture;
  }
  const QImage& pixels = source.Pixels();
  if (pixels.isNull()) return nullptr;
  // Drawings batched so far may read the pixels this upload replaces: they are drawn first.
  if (texture.id != 0) beforeUpload_(texture.id);
  if (texture.id == 0 || texture.width != pixels.width() || texture.height != pixels.height()) {
    if (texture.own) glDeleteTextures(1, &texture.id);
    texture = {};
    texture.lastUsed = frame_;
    texture.width = pixels.width();
    texture.height = pixels.height();
    if (PlaceInAtlas(texture.width, texture.height, texture)) {
      texture.id = atlas_;
    } else {
      texture.own = true;
      glGenTextures(1, &texture.id);
      glBindTexture(GL_TEXTURE_2D, texture.id);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, texture.width, texture.height);
      UseNearestTexels(true);
    }
  }
  glBindTexture(GL_TEXTURE_2D, texture.id);
  // The bytes as they lie in memory: no conversion on the way.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pixels.bytesPerLine() / 4));
  glTexSubImage2D(GL_TEXTURE_2D, 0, texture.x, texture.y, pixels.width(), pixels.height(), GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels.constBits());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  texture.version = op.sourceVersion;
  Remember(&source, texture);
  return &texture;
}

bool TGlTextures::FitsTextures(const TDrawOp& blit) const {
  return blit.source->Width() <= maxTextureSize_ && blit.source->Height() <= maxTextureSize_;
}

const TGlTextures::Texture* TGlTextures::SampledTextureOf(const TDrawOp& blit) {
  const TRect& area = blit.bounds;
  if (area.Width() > maxTextureSize_ || area.Height() > maxTextureSize_) return nullptr;
  const SampledBlit wanted{blit.source, blit.sourceVersion, blit.src, blit.dest, area};
  if (sampled_.id != 0 && sampledBlit_ == wanted) return &sampled_;
  const QImage& pixels = blit.source->Pixels();
  if (pixels.isNull() || pixels.depth() != 32) return nullptr;
  std::vector<uint32_t> picture(static_cast<size_t>(area.Width()) * area.Height());
  for (int32_t y = 0; y < area.Height(); ++y) {
    const int32_t sy = blit.src.Top + SampleOf(area.Top + y - blit.dest.Top, blit.src.Height(),
                                               blit.dest.Height());
    const auto* in = reinterpret_cast<const uint32_t*>(pixels.constScanLine(sy)) + blit.src.Left;
    uint32_t* out = picture.data() + static_cast<ptrdiff_t>(y) * area.Width();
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
                  picture.data());
  sampledBlit_ = wanted;
  return &sampled_;
}

void TGlTextures::ForgetRecent() {
  for (Recent& recent : recent_) {
    if (recent.texture != nullptr)
      recent.texture->lastUsed = std::max(recent.texture->lastUsed, recent.used);
  }
  recent_.fill({});
}

void TGlTextures::EndFrame() {
  if (frame_ % kSweepFrames != 0) return;  // a walk over every texture: now and then is enough
  ForgetRecent();  // the entries learn when they were last used; the slots may point at them
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > kTextureIdleFrames) {
      if (it->second.own) glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t TGlTextures::DeviceBytes() const {
  size_t bytes = 0;
  if (atlas_ != 0) bytes += size_t{kAtlasSize} * kAtlasSize * 4;
  bytes += static_cast<size_t>(sampled_.width) * static_cast<size_t>(sampled_.height) * 4;
  for (const auto& [surface, texture] : textures_) {
    if (texture.own)
      bytes += static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4;
  }
  return bytes;
}

}  // namespace tess
