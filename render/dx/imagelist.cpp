/*
 * Keeps pictures that are each cut into pattern rectangles, with one image surface per pattern,
 * and ties those surfaces to the drawing surface's notifications. TDXImageList subscribes to a
 * TDXDraw and routes its destroying, initialize, finalize and restore notices to its
 * TPictureCollection, which passes them to every item. Initializing an item only marks it ready;
 * Upload drops and rebuilds all of its surfaces. firstRect_ and firstSurface_ mirror pattern 0 for
 * DrawStretched's fast path, so they are reset or refreshed wherever patterns_ changes.
 */
#include "render/dx/imagelist.h"

#include "render/dx/errors.h"

namespace tess {

// ---- TPictureCollectionItem ---------------------------------------------------------------------

TPictureCollectionItem::TPictureCollectionItem(TPictureCollection& collection)
    : collection_(collection) {}

TPictureCollectionItem::~TPictureCollectionItem() = default;

void TPictureCollectionItem::SetTransparentColor(ColourInt colour) {
  // The key is sent to every existing surface even when it is unchanged; only the stored value is
  // guarded.
  if (colour != transparentColor_) transparentColor_ = colour;
  for (auto& pattern : patterns_) {
    try {
      // DeviceColorOf probes each surface's own canvas, so the key equals the raw value that
      // drawing this colour stored in that surface's pixels.
      pattern.surface->SetSourceColorKey(pattern.surface->DeviceColorOf(transparentColor_));
    } catch (...) {  // one surface failing does not stop the others
    }
  }
}

const TDirectDrawSurface* TPictureCollectionItem::PatternSurface(int32_t index) const {
  return index >= 0 && index < PatternCount() ? patterns_[index].surface.get() : nullptr;
}

TRect TPictureCollectionItem::PatternRect(int32_t index) const {
  return index >= 0 && index < PatternCount() ? patterns_[index].rect : TRect{};
}

void TPictureCollectionItem::DropSurfaces() {
  // Freeing the surfaces with the vector would leave the mirrored pattern 0 pointing at a freed
  // surface, so it is cleared too.
  patterns_.clear();
  firstRect_ = {};
  firstSurface_ = nullptr;
}

void TPictureCollectionItem::AddPattern(const TRect& rect) {
  patterns_.push_back({rect, MakeSurface(rect)});
  // The surface sits behind a unique_ptr, so the mirrored pointer stays valid when push_back
  // reallocates the vector.
  firstRect_ = patterns_.front().rect;
  firstSurface_ = patterns_.front().surface.get();
}

void TPictureCollectionItem::InitializeFor(const TDXDraw* dxdraw) {
  DropSurfaces();
  // Only readiness is recorded here; surfaces are made later by Upload.
  initialized_ = dxdraw != nullptr && dxdraw->Initialized();
}

void TPictureCollectionItem::Finalize() {
  DropSurfaces();
  initialized_ = false;
}

std::unique_ptr<TDirectDrawSurface> TPictureCollectionItem::MakeSurface(const TRect& rect) {
  // This needs the collection's drawing object to be set. Upload calls it only when the item is
  // initialized.
  auto surface = std::make_unique<TDirectDrawSurface>(*collection_.DXDraw()->DDraw());
  surface->SystemMemory = SystemMemory;
  surface->LoadFromGraphic(picture_, rect);
  surface->SetSourceColorKey(surface->DeviceColorOf(transparentColor_));
  return surface;
}

void TPictureCollectionItem::Upload() {
  if (picture_.isNull()) return;
  // An item added after the collection was initialized picks up the collection's drawing object
  // here, on its first upload.
  if (!initialized_) {
    const TDXDraw* dxdraw = collection_.DXDraw();
    if (dxdraw != nullptr && dxdraw->Initialized()) InitializeFor(dxdraw);
    if (!initialized_) return;
  }
  DropSurfaces();
  // Example: a 64 x 32 picture with PatternWidth 16 and PatternHeight 0 gives w 16 and h 32. The
  // grid then has one row, with lefts 0, 16, 32 and 48. With SkipWidth 4 the lefts are 0, 20 and
  // 40, since 60 + 16 exceeds 64.
  const int32_t w = PatternWidth > 0 ? PatternWidth : picture_.width();
  const int32_t h = PatternHeight > 0 ? PatternHeight : picture_.height();
  if (w == picture_.width() && h == picture_.height()) {
    const TRect whole = RectOfSize(w, h);
    AddPattern(whole);
    return;
  }
  // A grid of patterns with gaps between them.
  for (int32_t top = 0; top + h <= picture_.height(); top += h + SkipHeight) {
    for (int32_t left = 0; left + w <= picture_.width(); left += w + SkipWidth) {
      const TRect rect{left, top, left + w, top + h};
      AddPattern(rect);
    }
  }
}

// ---- TPictureCollection
// ---------------------------------------------------------------------------

void TPictureCollection::ThrowOutOfBounds(int32_t index) {
  throw EListError(ListIndexOutOfBounds(index));
}

TPictureCollectionItem& TPictureCollection::Add() {
  items_.push_back(std::make_unique<TPictureCollectionItem>(*this));
  return *items_.back();
}

void TPictureCollection::InitializeItems(const TDXDraw& dxdraw) {
  // Surfaces from an earlier initialization are dropped before the items are set up again.
  FinalizeItems();
  dxdraw_ = &dxdraw;
  // dxdraw_ is stored before this check, so after the throw the collection still refers to it
  // while its items stay finalized.
  if (!dxdraw.Initialized()) {
    throw EPictureCollectionError(CannotBeInitialized("TPictureCollection"));
  }
  for (auto& item : items_)
    item->InitializeFor(dxdraw_);
}

void TPictureCollection::FinalizeItems() {
  for (auto& item : items_)
    item->Finalize();
  dxdraw_ = nullptr;
}

void TPictureCollection::UploadItems() {
  for (auto& item : items_)
    item->Upload();
}

// ---- TDXImageList
// ---------------------------------------------------------------------------------

TDXImageList::~TDXImageList() {
  // A destructor must not throw, so failures while leaving the drawing object are swallowed.
  try {
    SetDXDraw(nullptr);
  } catch (...) {
  }
}

void TDXImageList::SetDXDraw(TDXDraw* dxdraw) {
  if (dxdraw_ != nullptr) {
    TDXDraw* former = dxdraw_;
    // dxdraw_ is cleared before Unsubscribe, so a nested SetDXDraw(nullptr) reached from that call
    // finds no former drawing object to leave.
    dxdraw_ = nullptr;
    former->Unsubscribe(this);
  }
  dxdraw_ = dxdraw;
  if (dxdraw_ != nullptr) dxdraw_->Subscribe(this);
}

void TDXImageList::DXDrawNotify(TDXDraw& sender, TDXDrawNotifyKind kind) {
  switch (kind) {
    case TDXDrawNotifyKind::nkDestroying:
      SetDXDraw(nullptr);
      break;
    case TDXDrawNotifyKind::nkInitialize:
      Items.InitializeItems(sender);
      break;
    case TDXDrawNotifyKind::nkFinalize:
      Items.FinalizeItems();
      break;
    case TDXDrawNotifyKind::nkRestore:
      // Restoring remakes every item's surfaces from the pictures the items keep.
      Items.UploadItems();
      break;
    default:
      break;
  }
}

}  // namespace tess
