#pragma once
// The scene steps of a Qt Quick item's frames. Qt Quick shows frames at its own pace (the
// display's refresh, or as fast as it can where nothing waits for one); the scenes count their
// motion in steps of a 60 Hz clock. Each frame the item draws takes the steps that came due
// since the last, on a grid of the display's refreshes, as the saver's own pacer plans them; a
// frame asked for before its refresh draws nothing new. So the rain moves at the same speed
// whatever the frame rate, and a frame cap leaves Qt Quick frames to skip.
#include <cstdint>
#include <functional>

#include "render/pacing/stepschedule.h"

namespace tess {

class TItemSteps {
 public:
  using Clock = std::function<int64_t()>;  // nanoseconds, monotonic
  explicit TItemSteps(double refreshHz, Clock clock = {});

  // The steps of a frame drawn now: 0 while its refresh has not come. The first frame after
  // the start (or a restart) comes at once, with one step.
  int TakeDue();
  // Nanoseconds until a frame is due (0: now).
  int64_t UntilDue();
  // After a pause: the next frame comes at once with one step, the time away counts for nothing.
  void Restart() { started_ = false; }
  // At most that many frames a second (0: a frame at every refresh with a step due).
  void CapFrames(double framesPerSecond) { schedule_.CapFrames(framesPerSecond); }

 private:
  int64_t Refresh(int64_t now) const { return (now - origin_) / period_; }

  Clock clock_;
  TStepSchedule schedule_;
  int64_t period_;
  int64_t origin_ = 0;
  bool started_ = false;
  TStepSchedule::TFrame planned_;
};

}  // namespace tess
