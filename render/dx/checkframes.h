#pragma once
// The frames of the graphics device's self-check (gl/selfcheck.h), recorded as the saver records
// its own and drawn by the processor: the device must draw the same lists to the same pixels.
#include <QImage>
#include <memory>
#include <optional>

#include "render/dx/surface.h"
#include "render/frame/checkframe.h"

namespace tess {

class TCheckFrames {
 public:
  TCheckFrames();
  ~TCheckFrames();
  TCheckFrames(const TCheckFrames&) = delete;
  TCheckFrames& operator=(const TCheckFrames&) = delete;

  // Valid while this lives: the lists and the pictures they draw from are kept here.
  const TSelfCheckFrames& Frames() const { return *frames_; }

 private:
  // A recorded frame and the processor's drawing of it.
  struct Recorded {
    TDrawList list;
    QImage pixels;
  };
  template <typename Record>
  Recorded RecordFrame(Record record);

  TDirectDraw ddraw_;
  TDirectDrawSurface symbol_, background_;
  Recorded text_, everyKind_;
  std::optional<TSelfCheckFrames> frames_;
};

}  // namespace tess
