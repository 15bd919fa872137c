#pragma once
// Image lists: pictures kept as pictures of the GUI layer, each with a derived image surface that
// is made, dropped and made again following the drawing surface's notifications. Drawing an item
// scales it into a rectangle, clipped, with its transparent colour as the colour key.
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.h"
#include "render/dx/dxdraw.h"
#include "render/frame/rect.h"

namespace tess {

class TPictureCollection;

class alignas(64) TPictureCollectionItem {
  // First, in one cache line, what drawing an item reads: a frame draws tens of thousands from
  // hundreds of items, most of which have one pattern, whose place and surface are repeated here
  // so that drawing it reads nothing beyond this line.
  struct Pattern {
    TRect rect;
    std::unique_ptr<TDirectDrawSurface> surface;
  };
  std::vector<Pattern> patterns_;
  TRect firstRect_;
  const TDirectDrawSurface* firstSurface_ = nullptr;
  bool initialized_ = false;

 public:
  bool Transparent = true;

  explicit TPictureCollectionItem(TPictureCollection& collection);
  ~TPictureCollectionItem();
  TPictureCollectionItem(const TPictureCollectionItem&) = delete;
  TPictureCollectionItem& operator=(const TPictureCollectionItem&) = delete;

  std::string Name;
  int32_t PatternWidth = 0;   // 0 or less: the picture's width
  int32_t PatternHeight = 0;  // 0 or less: the picture's height
  int32_t SkipWidth = 0;
  int32_t SkipHeight = 0;
  bool SystemMemory = false;

  const QImage& Picture() const { return picture_; }
  // Copies the picture in; the image surfaces keep the former pixels until the next upload.
  void SetPicture(const QImage& picture) { picture_ = picture; }

  ColourInt TransparentColor() const { return transparentColor_; }
  // Takes effect at once on existing image surfaces.
  void SetTransparentColor(ColourInt colour);

  bool Initialized() const { return initialized_; }
  int32_t PatternCount() const { return static_cast<int32_t>(patterns_.size()); }
  const TDirectDrawSurface* PatternSurface(int32_t index) const;
  TRect PatternRect(int32_t index) const;

  // Inline, as the surface's blit: the scenes draw tens of thousands of symbols a frame.
  void DrawStretched(TDirectDrawSurface& dest, const TRect& destRect, int32_t patternIndex) {
    if (!initialized_ || patternIndex < 0) return;
    if (patternIndex == 0) {  // (asks the pattern list no size: a division)
      if (!patterns_.empty()) dest.BlitStretched(destRect, firstRect_, firstSurface_, Transparent);
      return;
    }
    if (patternIndex >= PatternCount()) return;
    const Pattern& pattern = patterns_[static_cast<size_t>(patternIndex)];
    dest.BlitStretched(destRect, pattern.rect, pattern.surface.get(), Transparent);
  }

  // Driven by the collection.
  void InitializeFor(const TDXDraw* dxdraw);
  void Finalize();
  void Upload();

 private:
  void DropSurfaces();
  void AddPattern(const TRect& rect);
  std::unique_ptr<TDirectDrawSurface> MakeSurface(const TRect& rect);

  TPictureCollection& collection_;
  QImage picture_;
  ColourInt transparentColor_ = 0;
};

class TPictureCollection {
 public:
  TPictureCollection() = default;
  TPictureCollection(const TPictureCollection&) = delete;
  TPictureCollection& operator=(const TPictureCollection&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Raises EListError "List index out of bounds (i)" outside 0 to Count - 1.
  TPictureCollectionItem& Items(int32_t index) {
    if (index < 0 || index >= Count()) [[unlikely]]
      ThrowOutOfBounds(index);
    return *items_[static_cast<size_t>(index)];
  }
  TPictureCollectionItem& Add();

  const TDXDraw* DXDraw() const { return dxdraw_; }

  void InitializeItems(const TDXDraw& dxdraw);
  void FinalizeItems();
  void UploadItems();

 private:
  [[noreturn]] static void ThrowOutOfBounds(int32_t index);

  std::vector<std::unique_ptr<TPictureCollectionItem>> items_;
  const TDXDraw* dxdraw_ = nullptr;
};

class TDXImageList : public IDXDrawSubscriber {
 public:
  TDXImageList() = default;
  ~TDXImageList();
  TDXImageList(const TDXImageList&) = delete;
  TDXImageList& operator=(const TDXImageList&) = delete;

  TPictureCollection Items;

  TDXDraw* DXDraw() const { return dxdraw_; }
  // Leaves the former drawing surface and subscribes to the new one.
  void SetDXDraw(TDXDraw* dxdraw);

  void DXDrawNotify(TDXDraw& sender, TDXDrawNotifyKind kind) override;

 private:
  TDXDraw* dxdraw_ = nullptr;
};

}  // namespace tess
