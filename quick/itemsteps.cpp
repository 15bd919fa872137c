#include "quick/itemsteps.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "render/pacing/framepacer.h"

namespace tess {

namespace {

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TItemSteps::TItemSteps(double refreshHz, Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&SteadyNanoseconds)),
      schedule_(PlausibleRefreshHz(refreshHz)),
      period_(std::llround(1e9 / PlausibleRefreshHz(refreshHz))) {}

int TItemSteps::TakeDue() {
  const int64_t now = clock_();
  if (!started_) {
    started_ = true;
    // Frames come at Qt Quick's pace, with its jitter: the grid lies half a refresh before
    // them, so that a frame a little early or late still finds its step due.
    origin_ = now - period_ / 2;
    schedule_.Restart(0);
    planned_ = schedule_.Next(0);
    return 1;
  }
  const int64_t current = Refresh(now);
  if (current < planned_.refresh) return 0;
  const int steps = planned_.steps;
  planned_ = schedule_.Next(current);
  return steps;
}

int64_t TItemSteps::UntilDue() {
  if (!started_) return 0;
  return std::max<int64_t>(0, origin_ + planned_.refresh * period_ - clock_());
}

}  // namespace tess
