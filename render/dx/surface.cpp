/*
 * Implements display surfaces over Format_RGB32 QImages. A surface either draws fills and blits at
 * once through a processor backend, or records them in a draw list that CommitFrame hands to an
 * executor or composes itself. Each surface takes an entry in the shared picture table on first
 * need, and Touch marks that entry stale so the next PictureId rebuilds it from the pixels and
 * key. Direct pixel access first draws whatever is recorded. With deferral and an executor, pixel
 * memory waits (pixelsPending_) until EnsurePixels is forced by such access or by an executor
 * failure.
 */
#include "render/dx/surface.h"

#include <QPainter>
#include <algorithm>

#include "render/cpu/processorbackend.h"
#include "render/dx/errors.h"
#include "render/frame/faults.h"
#include "render/frame/pixelvalues.h"

namespace tess {

// ---- TDirectDraw ------------------------------------------------------------------------------

QImage TDirectDraw::AllocatePixels(int32_t width, int32_t height, bool systemMemory) const {
  // Tests can install a refusal hook so that an allocation fails as if memory were exhausted.
  if (const auto& refuse = InjectedFaults().refusePixels;
      refuse && refuse(width, height, systemMemory)) {
    return {};
  }
  QImage pixels(width, height, QImage::Format_RGB32);
  if (!pixels.isNull()) pixels.fill(kOpaque);  // new surfaces start black, not with stale memory
  return pixels;
}

// ---- TDirectDrawSurface -----------------------------------------------------------------------

TDirectDrawSurface::TDirectDrawSurface(const TDirectDraw& ddraw)
    : ddraw_(ddraw), pictures_(ddraw.Pictures()) {}

TDirectDrawSurface::~TDirectDrawSurface() {
  canvas_.reset();  // the painter must end before the pixels go
  // The table is held through a shared_ptr, so the entry can be given back even after the drawing
  // object is gone.
  if (pictureId_ != kNoPicture) pictures_->Release(pictureId_);
}

void TDirectDrawSurface::RefreshPicture() const {
  if (pictureId_ == kNoPicture) pictureId_ = pictures_->Add();
  TPicture& picture = (*pictures_)[pictureId_];
  // The entry is rebuilt whole, with a fresh version number. The ink box is computed only when
  // pixels exist, so a pending or released surface keeps an empty one.
  picture = {pixels_, stride_, width_, height_, colorKey_, NextPictureVersion(), {}};
  if (pixels_ != nullptr) picture.ink = InkBoxOf(picture, colorKey_);
  pictureStale_ = false;
}

void TDirectDrawSurface::RefuseBlit(const TDirectDrawSurface& source) {
  // A surface with neither an interface nor a clipper raises. Otherwise the refusal is only
  // recorded in lastResult_, unless this surface blits from itself without an interface.
  if (!hasInterface_ && !ownClipper_) throw EDirectDrawSurfaceError(NotMade("IDirectDrawSurface"));
  if (hasInterface_ || &source != this) lastResult_ = kResultNoInterface;
}

TProcessorBackend& TDirectDrawSurface::Processor() {
  if (!processor_) {
    // The backend is made on first use and given the threshold set so far.
    processor_ = std::make_unique<TProcessorBackend>();
    processor_->SetSecondThreadAfter(secondThreadAfterMs_);
  }
  return *processor_;
}

void TDirectDrawSurface::SetSecondThreadAfter(double milliseconds) {
  secondThreadAfterMs_ = milliseconds;
  if (processor_) processor_->SetSecondThreadAfter(milliseconds);
}

void TDirectDrawSurface::DrawNow(const TDrawRecord& record) {
  EnsurePixels();
  Touch();
  Processor().DrawNow(record, *pictures_, image_);
}

void TDirectDrawSurface::SetInterface(QImage pixels) {
  // The painter draws into the old pixels, so it must end before image_ is replaced.
  if (canvas_) canvas_->Release();
  image_ = std::move(pixels);
  // The stride is counted in pixels: each RGB32 pixel is 4 bytes, so a 400-byte row gives a stride
  // of 100.
  pixels_ = reinterpret_cast<uint32_t*>(image_.bits());
  stride_ = image_.bytesPerLine() / 4;
  pixelsPending_ = false;
  hasInterface_ = true;
  primary_ = false;
  width_ = image_.width();
  height_ = image_.height();
  ownClipper_ = false;
  lost_ = false;
  colorKey_ = 0;
  lastResult_ = kResultOk;
  Touch();
  // Recorded operations refer to the old pixels and size, so they are dropped.
  list_.Clear();
  if (processor_) processor_->ForgetHistory();  // nothing of the old pixels
}

void TDirectDrawSurface::MakePrimary(int32_t width, int32_t height) {
  ReleaseInterface();
  hasInterface_ = true;
  primary_ = true;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  ownClipper_ = true;  // presentation is clipped to the window
}

void TDirectDrawSurface::ReleaseInterface() {
  if (canvas_) canvas_->Release();
  image_ = QImage();
  pixels_ = nullptr;
  stride_ = 0;
  pixelsPending_ = false;
  hasInterface_ = false;
  primary_ = false;
  width_ = height_ = 0;
  ownClipper_ = false;
  lost_ = false;
  // Lock counts go with the pixels; a later Lock starts unlocked.
  lockCount_ = 0;
  Touch();
}

QImage TDirectDrawSurface::Allocate(int32_t width, int32_t height) {
  QImage pixels = ddraw_.AllocatePixels(width, height, SystemMemory);
  // When the first allocation is refused, system memory is tried. On success SystemMemory becomes
  // true, so later sizes go straight there.
  if (pixels.isNull() && !SystemMemory) {
    pixels = ddraw_.AllocatePixels(width, height, true);
    if (!pixels.isNull()) SystemMemory = true;
  }
  if (pixels.isNull()) throw EDirectDrawSurfaceError(CannotBeMade("Surface"));
  return pixels;
}

void TDirectDrawSurface::SetSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    ReleaseInterface();
    return;
  }
  if (!deferred_ || executor_ == nullptr) {
    SetInterface(Allocate(width, height));
    return;
  }
  // Frames composed elsewhere never touch these pixels unless the executor fails: they are made
  // then (a screen's worth of memory the device's frames would otherwise hold for nothing).
  SetInterface(QImage());
  // SetInterface(QImage()) left the size at 0 x 0; the requested size is put back while the pixels
  // wait.
  width_ = width;
  height_ = height;
  pixelsPending_ = true;
}

void TDirectDrawSurface::EnsurePixels() {
  if (!pixelsPending_) return;
  QImage pixels = Allocate(width_, height_);
  pixels.fill(kOpaque);
  image_ = std::move(pixels);
  pixels_ = reinterpret_cast<uint32_t*>(image_.bits());
  stride_ = image_.bytesPerLine() / 4;
  pixelsPending_ = false;
}

void TDirectDrawSurface::AdoptPixels(QImage pixels) {
  // Only Format_RGB32 is taken, because Row reads each pixel as one uint32_t.
  if (pixels.isNull() || pixels.format() != QImage::Format_RGB32) {
    throw EDirectDrawSurfaceError(CannotBeMade("Surface"));
  }
  pixels.fill(kOpaque);
  SetInterface(std::move(pixels));
}

bool TDirectDrawSurface::FillDeviceColor(uint32_t value) {
  return FillRect(Bounds(), value);
}

bool TDirectDrawSurface::FillRect(const TRect& rect, uint32_t value) {
  if (!hasInterface_) return false;
  // The primary surface holds no pixels, so it reports success without drawing.
  if (primary_) return true;  // the window shows whatever is presented next
  const TRect r = rect.Intersected(Bounds());
  lastResult_ = kResultOk;
  if (r.Empty()) return true;
  if (deferred_) {
    // Only the raw 0x00RRGGBB bits are recorded or drawn.
    list_.Fill(r, value & kRawMask);
  } else {
    DrawNow({r, {}, {}, value & kRawMask, TDrawRecord::Kind::kFill, false});
  }
  return true;
}

uint32_t TDirectDrawSurface::ReadPixel(int32_t x, int32_t y) {
  // Recorded fills and blits are drawn first, so the read sees them.
  if (!hasInterface_ || primary_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  Materialize();
  // Locks do not nest: inside an open lock the read fails and gives 0.
  if (!Lock()) return 0;
  const uint32_t value = Row(y)[x] & kRawMask;
  Unlock();
  return value;
}

void TDirectDrawSurface::WritePixel(int32_t x, int32_t y, uint32_t value) {
  if (!hasInterface_ || primary_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Materialize();
  if (!Lock()) return;
  Touch();
  // The top byte is forced to opaque, keeping it at 0xFF as Format_RGB32 expects.
  Row(y)[x] = kOpaque | (value & kRawMask);
  Unlock();
}

bool TDirectDrawSurface::Lock() {
  if (!hasInterface_ || lockCount_ > 0) {
    lastResult_ = kResultLocked;
    return false;
  }
  EnsurePixels();
  ++lockCount_;
  return true;
}

void TDirectDrawSurface::Unlock() {
  if (lockCount_ > 0) --lockCount_;
}

uint32_t TDirectDrawSurface::DeviceColorOf(ColourInt colour) {
  if (!hasInterface_ || primary_) return 0;
  // Pixel (0, 0) is borrowed as scratch space and written back at the end.
  const uint32_t saved = ReadPixel(0, 0);
  // A one-pixel, 8-bit picture whose only palette entry is the colour, drawn as the pictures
  // themselves are drawn: the key then matches their pixels exactly.
  QImage dot(1, 1, QImage::Format_Indexed8);
  dot.setColorTable({qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour))});
  dot.fill(0);
  Canvas().Draw(0, 0, dot);
  // Release ends the painter, so the drawn dot is in the pixels before they are read.
  Canvas().Release();
  const uint32_t value = ReadPixel(0, 0);
  WritePixel(0, 0, saved);
  return value;
}

void TDirectDrawSurface::SetSourceColorKey(uint32_t value) {
  // Setting the same key does not Touch, so the picture entry is not rebuilt.
  if (!hasInterface_ || colorKey_ == (value & kRawMask)) return;
  colorKey_ = value & kRawMask;
  Touch();  // blits from it show other pixels now
}

void TDirectDrawSurface::SetDeferred(bool deferred) {
  if (deferred == deferred_) return;
  // Leaving deferral first draws what was recorded, so nothing pending is lost.
  if (!deferred) Materialize();
  deferred_ = deferred;
}

TPresentParts TDirectDrawSurface::CommitFrame() {
  whole_ = QRect(0, 0, width_, height_);
  // A surface without deferral was drawn as it went, so the whole area counts as changed.
  if (!deferred_) return {&whole_, 1};
  if (canvas_) canvas_->Release();
  if (executor_ != nullptr) {
    list_.surface = Bounds();
    TExecution handed = executor_->Execute({list_.surface, list_.records, list_.texts, *pictures_});
    // On success the list is cleared and the whole surface is reported as changed.
    if (handed.Drawn()) {
      list_.Clear();
      if (processor_) processor_->ForgetHistory();  // the pixels here never saw this frame
      return {&whole_, 1};
    }
    // On failure the executor is dropped for good, its reason is kept for TakeExecutorFailure, and
    // this same frame is drawn here.
    executor_ = nullptr;
    executorFailure_ = std::move(handed.failure);
  }
  EnsurePixels();
  Touch();
  // Compose draws into the pixels and returns only the parts that changed.
  return Processor().Compose(list_, *pictures_, image_);
}

void TDirectDrawSurface::ForgetFrameHistory() {
  if (processor_) processor_->ForgetHistory();
}

void TDirectDrawSurface::Materialize() {
  // Without deferral, or with nothing recorded, the pixels are already current.
  if (!deferred_ || list_.Empty()) return;
  EnsurePixels();
  Touch();
  Processor().Compose(list_, *pictures_, image_);
  processor_->ForgetHistory();  // what changed was never presented: the next frame shows all
}

void TDirectDrawSurface::LoadFromGraphic(const QImage& picture, const TRect& srcRect) {
  // Example: srcRect (16, 0, 32, 32) makes a 16 x 32 surface, and the picture is drawn at (-16,
  // 0), so that part lands at the origin.
  SetSize(srcRect.Width(), srcRect.Height());
  TDirectDrawSurfaceCanvas& canvas = Canvas();
  canvas.Draw(-srcRect.Left, -srcRect.Top, picture);
  canvas.Release();
}

TDirectDrawSurfaceCanvas& TDirectDrawSurface::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TDirectDrawSurfaceCanvas>(*this);
  return *canvas_;
}

bool TDirectDrawSurface::Restore() {
  // With restoreFails_ set the surface stays lost and the restore path sees the failure.
  if (!hasInterface_ || restoreFails_) return false;
  lost_ = false;
  return true;
}

}  // namespace tess
