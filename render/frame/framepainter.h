#pragma once
// What the frame recorder draws a frame's changed parts through: the pixels of a back surface.
// Between BeginFrame and the end of a commit, Fill, Blit and Text may come from two threads at
// once, each on rows of its own, so they change nothing that the other thread reads.
#include <cstdint>

#include "render/frame/rect.h"

namespace tess {

struct TDrawOp;
struct TTextOp;

class IFramePainter {
 public:
  virtual TRect Bounds() const = 0;
  // Once a frame, before anything is drawn: the pixels are about to change.
  virtual void BeginFrame() = 0;
  // Before two threads draw: whatever a keyed blit from the operation's source reads is made now.
  virtual void PrepareSource(const TDrawOp& blit) = 0;
  virtual void Fill(const TRect& clip, uint32_t value) = 0;
  virtual void Blit(const TDrawOp& blit, const TRect& clip) = 0;
  virtual void Text(const TTextOp& text, const TRect& clip) = 0;

 protected:
  ~IFramePainter() = default;
};

}  // namespace tess
