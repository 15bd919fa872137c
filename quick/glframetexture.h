#pragma once
// The frame's texture on Qt Quick's OpenGL scene graph: one texture of ours, kept while the frame
// keeps its size, into which only the rows that changed are uploaded. Its memory is fixed by the
// frame's size, however many frames pass.
// Made, used and dropped on Qt Quick's render thread, with the scene graph's context current.
#include <QImage>
#include <QRegion>
#include <QSize>
#include <memory>

class QQuickWindow;
class QSGTexture;

namespace tess {

class TGlFrameTexture {
 public:
  // Null where the scene graph is not OpenGL, or its OpenGL takes no pixels in the frame's byte
  // order: the frames then go through textures Qt Quick makes from them.
  static std::unique_ptr<TGlFrameTexture> ForWindow(QQuickWindow& window);
  ~TGlFrameTexture();
  TGlFrameTexture(const TGlFrameTexture&) = delete;
  TGlFrameTexture& operator=(const TGlFrameTexture&) = delete;

  // The texture showing `frame`, whose pixels differ from the last frame's only in `changed`
  // (a frame of another size is uploaded whole); null for pixels it cannot read as they lie.
  QSGTexture* Show(QQuickWindow& window, const QImage& frame, const QRegion& changed);

 private:
  TGlFrameTexture(unsigned internalFormat, unsigned format)
      : internalFormat_(internalFormat), format_(format) {}

  unsigned internalFormat_;
  unsigned format_;
  unsigned id_ = 0;
  QSize size_;
  std::unique_ptr<QSGTexture> texture_;
};

}  // namespace tess
