#include "quick/glframetexture.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <algorithm>
#include <utility>
#include <vector>

namespace tess {

namespace {

constexpr GLenum kBgra = 0x80E1;  // GL_BGRA (desktop OpenGL) and GL_BGRA_EXT (OpenGL ES)

// The current context's functions, with our texture bound and the caller's binding given back
// when it goes: Qt Quick keeps its own idea of what is bound.
class TBound {
 public:
  TBound(QOpenGLFunctions& gl, GLuint id) : gl_(gl) {
    GLint before = 0;
    gl_.glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    before_ = static_cast<GLuint>(before);
    gl_.glBindTexture(GL_TEXTURE_2D, id);
  }
  ~TBound() { gl_.glBindTexture(GL_TEXTURE_2D, before_); }
  TBound(const TBound&) = delete;
  TBound& operator=(const TBound&) = delete;

 private:
  QOpenGLFunctions& gl_;
  GLuint before_ = 0;
};

// The rows `changed` touches, as ranges [top, bottom) in order, each once: a frame's rows lie one
// after another, so each range is one upload.
std::vector<std::pair<int, int>> ChangedRows(const QRegion& changed, int height) {
  std::vector<std::pair<int, int>> rows;
  for (const QRect& part : changed)
    rows.emplace_back(std::max(0, part.top()), std::min(height, part.bottom() + 1));
  std::sort(rows.begin(), rows.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& [top, bottom] : rows) {
    if (top >= bottom) continue;
    if (!merged.empty() && top <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, bottom);
    } else {
      merged.emplace_back(top, bottom);
    }
  }
  return merged;
}

}  // namespace

std::unique_ptr<TGlFrameTexture> TGlFrameTexture::ForWindow(QQuickWindow& window) {
  if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) return nullptr;
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (context == nullptr) return nullptr;
  // The frames are 32-bit pixels stored blue, green, red, unused: desktop OpenGL reads that
  // order always, OpenGL ES with an extension, which keeps the same order inside the texture.
  if (!context->isOpenGLES())
    return std::unique_ptr<TGlFrameTexture>(new TGlFrameTexture(GL_RGBA, kBgra));
  if (context->hasExtension("GL_EXT_texture_format_BGRA8888"))
    return std::unique_ptr<TGlFrameTexture>(new TGlFrameTexture(kBgra, kBgra));
  return nullptr;
}

TGlFrameTexture::~TGlFrameTexture() {
  texture_.reset();
  // Without the scene graph's context (it went first) the texture went with it.
  if (QOpenGLContext* context = QOpenGLContext::currentContext(); context != nullptr && id_ != 0)
    context->functions()->glDeleteTextures(1, &id_);
}

QSGTexture* TGlFrameTexture::Show(QQuickWindow& window, const QImage& frame,
                                  const QRegion& changed) {
  // Only 32-bit pixels without padding between rows are read as they lie.
  if (frame.depth() != 32 || frame.bytesPerLine() != frame.width() * 4) return nullptr;
  QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
  if (id_ == 0) gl.glGenTextures(1, &id_);
  TBound bound(gl, id_);
  GLint alignment = 4;
  gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (frame.size() != size_) {
    size_ = frame.size();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat_), size_.width(),
                    size_.height(), 0, format_, GL_UNSIGNED_BYTE, frame.constBits());
    texture_.reset(QNativeInterface::QSGOpenGLTexture::fromNative(id_, &window, size_));
  } else {
    for (const auto& [top, bottom] : ChangedRows(changed, size_.height())) {
      gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, size_.width(), bottom - top, format_,
                         GL_UNSIGNED_BYTE, frame.constScanLine(top));
    }
  }
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return texture_.get();
}

}  // namespace tess
