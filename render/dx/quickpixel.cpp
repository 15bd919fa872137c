/*
 * Converts the bitmap to 24-bit blue-green-red in place and stores each row's address once.
 */
#include "render/dx/quickpixel.h"

#include <algorithm>

namespace tess {

TQuickPixel::TQuickPixel(QImage& bitmap) {
  if (bitmap.format() != QImage::Format_BGR888) {
    bitmap.convertTo(QImage::Format_BGR888);
  }
  // A null bitmap reports a negative or zero height; clamping it to 0 leaves no rows.
  rows_.resize(static_cast<size_t>(std::max(bitmap.height(), 0)));
  for (int y = 0; y < bitmap.height(); ++y)
    rows_[y] = bitmap.scanLine(y);
}

}  // namespace tess
