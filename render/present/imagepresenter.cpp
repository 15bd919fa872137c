/*
 * Keeps an RGB32 image as the display. Present copies each part, placed at the offset and clipped
 * to the image and the back surface, row by row, and records the clipped rectangles and a count
 * for tests to inspect.
 */
#include "render/present/imagepresenter.h"

#include <cstring>

namespace tess {

TImagePresenter::TImagePresenter(QSize clientSize) {
  SetClientSize(clientSize);
}

void TImagePresenter::SetClientSize(QSize clientSize) {
  // The same size keeps what is shown; any other size starts black.
  if (!screen_.isNull() && clientSize == screen_.size()) return;
  screen_ = QImage(clientSize, QImage::Format_RGB32);
  screen_.fill(Qt::black);
}

void TImagePresenter::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  ++presents_;
  // Only the last Present's parts are kept, so LastPresentedArea tells nothing of earlier ones.
  lastParts_.clear();
  for (const QRect& part : parts) {
    const QRect target = part.translated(offset) & screen_.rect();
    if (target.isEmpty()) continue;
    lastParts_.push_back(target);
    const QRect source = target.translated(-offset) & back.rect();
    // Four bytes a pixel, as in the RGB32 screen.
    const size_t rowBytes = static_cast<size_t>(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y) {
      std::memcpy(screen_.scanLine(target.top() + y) + target.left() * 4,
                  back.constScanLine(source.top() + y) + source.left() * 4, rowBytes);
    }
  }
}

QRegion TImagePresenter::LastPresentedArea() const {
  QRegion area;
  for (const QRect& part : lastParts_)
    area += part;
  return area;
}

}  // namespace tess
