#pragma once
// The device's backend: composes a frame's draw list on the graphics device (OpenGL ES 3.0, or
// desktop GL with its ES 3 compatibility), pixel for pixel as the processor composes it. Each frame
// is drawn whole into a frame buffer object as instanced quads by one program (see TGlProgram),
// reading the pictures from textures (see TGlTextures) and composing text by the path the
// self-check chose (see TGlText). Texture and frame buffer rows run top-down, as in memory, so that
// uploads and read-backs copy rows unchanged; the frame holds true colours, which a window shows as
// they are.
//
// Needs a current context; everything GL-side is made in it and must be released in it.
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/frame/frameexecutor.h"
#include "render/gl/glprogram.h"
#include "render/gl/gltext.h"
#include "render/gl/gltextures.h"

namespace tess {

class TGlComposer : public IFrameExecutor {
 public:
  // Compiles the program and makes the buffers; a failure leaves Ready() false with Error().
  TGlComposer();
  ~TGlComposer() override;
  TGlComposer(const TGlComposer&) = delete;
  TGlComposer& operator=(const TGlComposer&) = delete;

  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  TExecution Execute(const TFrameView& frame) override;

  // How text is composed (the shader's unless the self-check found it differs).
  void SetTextPath(TTextPath path) { text_.SetPath(path); }
  TTextPath TextPath() const { return text_.Path(); }

  // The last frame, read back as Format_RGB32 (each pixel enlarged `scale` times).
  QImage ReadBack(int scale = 1);
  // Draws the last frame into the frame buffer `target` of `targetSize` (0: the window's), each
  // pixel a `scale` x `scale` block, with its top-left at the target's top left; with
  // `flipRows` row 0 lands at the top of a window, whose rows run bottom-up.
  bool Show(uint32_t target, int targetWidth, int targetHeight, int scale, bool flipRows);

  // Bytes of device memory held: the frame and every picture's texture.
  size_t DeviceBytes() const;
  int DrawCallsLastFrame() const { return program_.DrawCalls(); }

 private:
  bool EnsureFrame(int32_t width, int32_t height);
  TExecution Compose(const TFrameView& frame);
  // Makes room in the batch for a drawing from `texture` (0: none) and up to `room` - 1 more;
  // false when the device has none.
  bool Batch(uint32_t texture, size_t room) {
    // A fill reads no texture and joins any batch.
    if (texture != 0) {
      if (texture != bound_) Flush();
      bound_ = texture;
    }
    // Room for every drawing left: the batch is mapped once until the next flush.
    return batch_ != nullptr || (batch_ = program_.Map(room)) != nullptr;
  }
  void Flush();
  TExecution Failed(const char* what);

  std::string error_;
  TGlProgram program_;
  TGlTextures textures_;
  TGlText text_;
  uint32_t frameTexture_ = 0, framebuffer_ = 0;
  int32_t width_ = 0, height_ = 0;
  // The batch: quads written into the device's mapped storage since the last flush (none mapped:
  // null), drawn from `bound_`.
  TQuad* batch_ = nullptr;
  size_t batched_ = 0;
  uint32_t bound_ = 0;
  bool unmapped_ = false;  // a batch found no storage: the frame is incomplete
};

}  // namespace tess
