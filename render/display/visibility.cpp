/*
 * Decides whether a window's frames can be seen, from flags the display reports, a window stacking
 * test and a monitor power query. Current combines them in a fixed order and asks monitorsOn_ at
 * most once per kMonitorPollMilliseconds of the injected clock.
 */
#include "render/display/visibility.h"

#include <chrono>

namespace tess {

namespace {

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

const char* PauseReason(TVisibility visibility) {
  switch (visibility) {
    case TVisibility::kCovered:
      return "covered";
    case TVisibility::kMonitorOff:
      return "monitor off";
    case TVisibility::kHidden:
      return "hidden";
    case TVisibility::kShown:
      break;
  }
  // kShown reaches here and gets the empty string.
  return "";
}

bool CoveredFromAbove(std::span<const TWindowAbove> windows, const TWindowAbove& background) {
  const auto within = [&](int64_t x, int64_t y) {
    return x >= background.x && x < int64_t{background.x} + background.width && y >= background.y &&
           y < int64_t{background.y} + background.height;
  };
  for (const TWindowAbove& w : windows) {
    if (w.width <= 0 || w.height <= 0) continue;
    // Widened to 64 bits so that x + width cannot overflow 32 bits.
    const int64_t right = int64_t{w.x} + w.width, bottom = int64_t{w.y} + w.height;
    // A filling window covers only if its centre lies on this background. For example, a window at
    // 1920, 0 sized 1920 x 1080 has its centre at 2880, 540, inside a background at 1920, 0 of the
    // same size.
    if (w.fills && within(w.x + int64_t{w.width} / 2, w.y + int64_t{w.height} / 2)) return true;
    // Any window that spans the whole background covers it, whether it fills or not.
    if (w.x <= background.x && w.y <= background.y &&
        right >= int64_t{background.x} + background.width &&
        bottom >= int64_t{background.y} + background.height)
      return true;
  }
  return false;
}

TVisibilityState::TVisibilityState(MonitorsOn monitorsOn, Clock clock)
    : monitorsOn_(std::move(monitorsOn)), clock_(clock ? std::move(clock) : &SteadyMilliseconds) {}

TVisibility TVisibilityState::Current() {
  if (monitorsOn_) {
    const int64_t now = clock_();
    // The first call always asks. After asking at 5000, a call at 5999 reuses the answer and one
    // at 6000 asks again.
    if (!asked_ || now - lastAsked_ >= kMonitorPollMilliseconds) {
      asked_ = true;
      lastAsked_ = now;
      monitorsOnAnswer_ = monitorsOn_();
    }
  }
  // Hidden takes precedence over monitor off, and both over covered.
  if (!mapped_ || !exposed_) return TVisibility::kHidden;
  if (!monitorsOnAnswer_) return TVisibility::kMonitorOff;
  if (obscured_ || coveredFromAbove_) return TVisibility::kCovered;
  return TVisibility::kShown;
}

}  // namespace tess
