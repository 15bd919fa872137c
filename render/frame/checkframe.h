#pragma once
// A frame that another backend must draw exactly as the processor drew it: its draw list, and
// the processor's pixels. The device's self-check is made of such frames (see dx/checkframes.h),
// so that it compares its own drawing with the processor's without knowing who recorded them.
#include <QImage>

#include "render/frame/drawlist.h"

namespace tess {

struct TCheckFrame {
  TFrameView frame;
  const QImage& expected;  // Format_RGB32, the frame's size
};

// The frames of the graphics device's self-check: the shader's text proved over everything text
// meets in a saver, then a frame of every kind of drawing.
struct TSelfCheckFrames {
  TCheckFrame text;
  TCheckFrame everyKind;
};

}  // namespace tess
