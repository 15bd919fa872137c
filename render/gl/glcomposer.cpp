#include "render/gl/glcomposer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <utility>

#include "render/frame/faults.h"

namespace tess {

namespace {

// A blit whose sampling would overflow the shader's 32-bit arithmetic (pictures and sizes far
// beyond any screen) is left to the processor: it multiplies twice a side of the destination by
// the longer side of the source.
bool SamplesInRange(const TDrawRecord& blit) {
  const int32_t dest = std::max(blit.dest.Width(), blit.dest.Height());
  const int32_t src = std::max(blit.src.Width(), blit.src.Height());
  if (static_cast<uint32_t>(dest | src) < (1u << 15)) return true;  // every screen's
  return uint64_t(2) * static_cast<uint64_t>(dest) * static_cast<uint64_t>(src) < uint64_t{1} << 32;
}

}  // namespace

TGlComposer::TGlComposer()
    : textures_([this](uint32_t texture) {
        // Drawings batched so far may read the pixels this upload replaces: they go first.
        if (texture == bound_) Flush();
      }) {
  error_ = program_.Error();
  // Every pixel is exactly what the shader writes.
  glDisable(GL_DITHER);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (Ready() && glGetError() != GL_NO_ERROR) error_ = "the device refused the composer's state";
}

TGlComposer::~TGlComposer() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (frameTexture_ != 0) glDeleteTextures(1, &frameTexture_);
}

bool TGlComposer::EnsureFrame(int32_t width, int32_t height) {
  if (width == width_ && height == height_ && framebuffer_ != 0) return true;
  if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
  if (frameTexture_ != 0) glDeleteTextures(1, &frameTexture_);
  glGenTextures(1, &frameTexture_);
  glBindTexture(GL_TEXTURE_2D, frameTexture_);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  UseNearestTexels(false);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  width_ = width;
  height_ = height;
  return true;
}

void TGlComposer::Flush() {
  if (batch_ == nullptr) return;
  batch_ = nullptr;
  program_.DrawMapped(std::exchange(batched_, 0), bound_);
}

TExecution TGlComposer::Failed(const char* what) {
  error_ = what;  // and no frame is drawn after
  return {error_};
}

TExecution TGlComposer::Execute(const TFrameView& frame) {
  if (!Ready()) return {error_};
  if (std::exchange(InjectedFaults().loseDeviceNextFrame, false))
    return Failed("the device was lost (simulated)");
  if (!EnsureFrame(frame.surface.Width(), frame.surface.Height()))
    return Failed("no frame buffer of the screen's size");
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
  program_.Begin(width_, height_, InjectedFaults().misroundText);
  textures_.BeginFrame(frame.pictures);
  TExecution composed = Compose(frame);
  program_.End();
  textures_.EndFrame();
  text_.EndFrame();
  if (!composed.Drawn()) return composed;
  const GLenum error = glGetError();
  if (std::exchange(unmapped_, false)) return Failed("the device cannot take the drawings");
  if (error == GL_OUT_OF_MEMORY) return Failed("the device is out of memory");
  if (error != GL_NO_ERROR) return Failed("the device reported an error");
  return {};
}

// Every drawing is a quad written straight into the mapped instance storage, from a batch per
// texture: fills join any batch, a blit finds its picture's texels by number, a text is drawn
// over what the batches before it drew.
TExecution TGlComposer::Compose(const TFrameView& frame) {
  batch_ = nullptr;  // a frame given up half way left none (the program's End gave it up)
  batched_ = 0;
  bound_ = 0;
  bool firstText = true;
  const size_t count = frame.records.size();
  for (size_t i = 0; i < count; ++i) {
    const TDrawRecord& record = frame.records[i];
    switch (record.kind) {
      case TDrawRecord::Kind::kText:
        Flush();  // the pixels beneath are drawn before the text mixes with them
        if (!text_.Draw(frame, i, std::exchange(firstText, false), program_)) unmapped_ = true;
        bound_ = 0;
        continue;
      case TDrawRecord::Kind::kFill: {
        if (!Batch(0, count - i)) return Failed("the device cannot take the drawings");
        batch_[batched_++] = {
            record.bounds, {0, 0, 1, 1}, {0, 0, 1, 1}, record.value, TQuadMode::kFill};
        continue;
      }
      case TDrawRecord::Kind::kBlit: {
        if (!SamplesInRange(record)) return Failed("a blit too large for the device's arithmetic");
        TGlTextures::TPlace place;
        // May upload a picture, which draws the batch first when it reads the texture replaced.
        const TGlTextures::TPlacing placed = textures_.PlaceOf(record, frame.pictures, place);
        if (placed == TGlTextures::TPlacing::kNoPixels) continue;  // its surface went since
        if (placed == TGlTextures::TPlacing::kTooLarge)
          return Failed("a blit larger than the device's textures");
        if (!Batch(place.texture, count - i)) return Failed("the device cannot take the drawings");
        batch_[batched_++] = {record.bounds, place.Dest(record), place.Src(record), place.key,
                              record.keyed ? TQuadMode::kKeyed : TQuadMode::kCopy};
        continue;
      }
    }
  }
  Flush();
  return {};
}

bool TGlComposer::Show(uint32_t target, int targetWidth, int targetHeight, int scale,
                       bool flipRows) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  const int w = width_ * scale, h = height_ * scale;
  if (w < targetWidth || h < targetHeight) {  // the remainder a scale leaves stays black
    glViewport(0, 0, targetWidth, targetHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (flipRows) {
    glBlitFramebuffer(0, 0, width_, height_, 0, targetHeight, w, targetHeight - h,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  } else {
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return glGetError() == GL_NO_ERROR;
}

QImage TGlComposer::ReadBack(int scale) {
  if (framebuffer_ == 0) return {};
  QImage image(width_ * scale, height_ * scale, QImage::Format_RGBX8888);
  GLuint enlarged = 0, texture = 0;
  if (scale == 1) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  } else {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, image.width(), image.height());
    glGenFramebuffers(1, &enlarged);
    glBindFramebuffer(GL_FRAMEBUFFER, enlarged);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    Show(enlarged, image.width(), image.height(), scale, false);
    glBindFramebuffer(GL_FRAMEBUFFER, enlarged);
  }
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
  glReadPixels(0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (enlarged != 0) {
    glDeleteFramebuffers(1, &enlarged);
    glDeleteTextures(1, &texture);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }
  image.convertTo(QImage::Format_RGB32);
  return image;
}

size_t TGlComposer::DeviceBytes() const {
  return static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4 + textures_.DeviceBytes() +
         text_.DeviceBytes() + program_.DeviceBytes();
}

}  // namespace tess
