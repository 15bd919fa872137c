#pragma once
// The seam between recording a frame and drawing it elsewhere. The back surface records each
// frame into a draw list; the processor's backend draws only what changed into its pixels. An
// executor takes the whole list instead and draws it on the graphics device.
#include <string>

#include "render/frame/drawlist.h"

namespace tess {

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
  virtual TExecution Execute(const TFrameView& frame) = 0;
};

}  // namespace tess
