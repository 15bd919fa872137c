#pragma once
// The seam between recording a frame and drawing it. The back surface records each frame's
// drawings (see TFrameRecorder); on the processor it draws only what changed, band by band. An
// executor takes the whole recorded frame instead and draws it elsewhere: on the graphics device.
#include <span>
#include <string>

#include "render/frame/framerecorder.h"
#include "render/frame/rect.h"

namespace tess {

// One frame's drawings in drawing order, with the texts they refer to.
struct TRecordedFrame {
  TRect surface;  // the back surface's bounds: the frame's size
  std::span<const TDrawOp> ops;
  std::span<const TTextOp> texts;
};

// What became of a frame handed to an executor: drawn, or why not.
struct TExecution {
  std::string failure;  // empty when the frame was drawn
  bool Drawn() const { return failure.empty(); }
};

class IFrameExecutor {
 public:
  virtual ~IFrameExecutor() = default;
  // Draws the whole frame, or says why the device could not (lost, out of memory): the frame was
  // not drawn then, and the caller draws it, and every later one, on the processor. The one way
  // an executor reports a failure.
  virtual TExecution Execute(const TRecordedFrame& frame) = 0;
};

}  // namespace tess
