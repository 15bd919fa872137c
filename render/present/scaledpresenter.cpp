/*
 * Present waits until the device is done with the enlarged frame and fits that frame to the device
 * size. Each part, clipped to the logical area that fits and to the back surface, is enlarged into
 * the frame; the enlarged rectangles then go to the device in one Present at offset zero. Enlarged
 * pixels use the device's shared memory where it offers some, else ordinary memory.
 */
#include "render/present/scaledpresenter.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

// Row y of `from` within [left, right), each pixel repeated `scale` times into `to`.
void EnlargeRow(const uint32_t* from, int left, int right, int scale, uint32_t* to) {
  for (int x = left; x < right; ++x) {
    const uint32_t pixel = from[x];
    for (int i = 0; i < scale; ++i)
      *to++ = pixel;
  }
}

}  // namespace

TScaledPresenter::TScaledPresenter(IPresenter& device, int scale)
    : device_(device), scale_(std::max(scale, 1)) {}

QSize TScaledPresenter::ClientSize() const {
  const QSize device = device_.ClientSize();
  // Integer division: 3841 x 2161 device pixels at scale 2 give 1920 x 1080.
  return {device.width() / scale_, device.height() / scale_};
}

void TScaledPresenter::EnsureEnlargedFrame() {
  const QSize device = device_.ClientSize();
  // The same size keeps the frame and what it holds, so only changed parts need enlarging.
  if (enlarged_.size() == device) return;
  // The device may still be reading the old memory; it is released before new memory is asked for.
  device_.AwaitPresented();
  enlarged_ = QImage();  // let go of the former device memory first
  enlarged_ = device_.AllocateBackBuffer(device);
  if (enlarged_.isNull()) enlarged_ = QImage(device, QImage::Format_RGB32);
  // Black, so the remainder beyond whole logical pixels stays black.
  enlarged_.fill(Qt::black);
}

void TScaledPresenter::Enlarge(const QImage& back, const QRect& source, QPoint at) {
  const int s = scale_;
  const size_t rowBytes = static_cast<size_t>(source.width()) * s * sizeof(uint32_t);
  for (int row = 0; row < source.height(); ++row) {
    // With at.y of 10 at scale 2, logical row 10 fills device rows 20 and 21.
    const int deviceRow = (at.y() + row) * s;
    auto* first = reinterpret_cast<uint32_t*>(enlarged_.scanLine(deviceRow)) + at.x() * s;
    EnlargeRow(reinterpret_cast<const uint32_t*>(back.constScanLine(source.top() + row)),
               source.left(), source.right() + 1, s, first);
    // The first device row is enlarged once and copied to the other s - 1 rows.
    for (int i = 1; i < s; ++i) {  // the same row again below
      std::memcpy(reinterpret_cast<uint32_t*>(enlarged_.scanLine(deviceRow + i)) + at.x() * s,
                  first, rowBytes);
    }
  }
}

void TScaledPresenter::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  device_.AwaitPresented();  // before the enlarged frame is drawn over
  EnsureEnlargedFrame();
  // Only whole logical pixels that fit the device frame are drawn.
  const QRect fits(QPoint(0, 0), QSize(enlarged_.width() / scale_, enlarged_.height() / scale_));
  deviceParts_.clear();
  for (const QRect& part : parts) {
    // The area in logical pixels of the frame placed at `offset`, within the device's frame.
    const QRect r = part.translated(offset) & fits & back.rect().translated(offset);
    if (r.isEmpty()) continue;
    Enlarge(back, r.translated(-offset), r.topLeft());
    deviceParts_.emplace_back(r.left() * scale_, r.top() * scale_, r.width() * scale_,
                              r.height() * scale_);
  }
  // When every part was clipped away, nothing goes to the device.
  if (!deviceParts_.empty()) device_.Present(enlarged_, deviceParts_, QPoint(0, 0));
}

QImage EnlargedPixels(const QImage& back, int scale) {
  QImage enlarged(back.size() * scale, QImage::Format_RGB32);
  for (int y = 0; y < enlarged.height(); ++y) {
    // Device row y repeats logical row y / scale, so each source row appears scale times.
    EnlargeRow(reinterpret_cast<const uint32_t*>(back.constScanLine(y / scale)), 0, back.width(),
               scale, reinterpret_cast<uint32_t*>(enlarged.scanLine(y)));
  }
  return enlarged;
}

}  // namespace tess
