/*
 * Both pacers share TScheduledPacer. PlanFrame reads the refresh under way from the subclass,
 * feeds it to the step schedule and keeps the refresh chosen. WaitForVerticalBlank counts the
 * frame late when that refresh has already begun, then sleeps to it. The DRM pacer counts the
 * kernel's blank sequence numbers and turns to a clock grid for good once a wait fails. The
 * limiter counts ticks of its own grid from its first reading. CreateDisplayPacer tries the
 * vertical blank first and takes the limiter otherwise.
 */
#include "render/pacing/framepacer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "render/display/displayscale.h"

namespace tess {

namespace {

constexpr double kMinRefreshHz = 24.0;
constexpr double kMaxRefreshHz = 500.0;
constexpr double kFallbackRefreshHz = 60.0;
// A rate this near a bound counts as within it: 23.976 Hz is film's 24 (NTSC's 1000/1001).
constexpr double kRateTolerance = 0.005;
// The bounds with tolerance are 23.88 and 502.5 Hz, so 23.976 passes.
constexpr double kLowestRefreshHz = kMinRefreshHz * (1 - kRateTolerance);
constexpr double kHighestRefreshHz = kMaxRefreshHz * (1 + kRateTolerance);

int64_t MonotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void SleepUntilNanoseconds(int64_t deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
  // The deadline is absolute, so a signal that interrupts the sleep does not lengthen it on retry;
  // clock_nanosleep returns the error rather than setting errno.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// The kernel's vertical-blank request (a stable part of the DRM ioctl interface).
struct DrmWaitVBlankRequest {
  uint32_t type;
  uint32_t sequence;
  unsigned long signal;
};
struct DrmWaitVBlankReply {
  uint32_t type;
  uint32_t sequence;
  long tvalSec;
  long tvalUsec;
};
// The ioctl reads the request from the same memory it writes the reply into.
union DrmWaitVBlank {
  DrmWaitVBlankRequest request;
  DrmWaitVBlankReply reply;
};
constexpr uint32_t kDrmVBlankAbsolute = 0x0;
constexpr uint32_t kDrmVBlankRelative = 0x1;
constexpr unsigned long kDrmIoctlWaitVBlank =
    (3ul << 30) | (sizeof(DrmWaitVBlank) << 16) | ('d' << 8) | 0x3a;  // _IOWR('d', 0x3a, ...)

int64_t PeriodOf(double refreshHz) {
  // At 60 Hz a period is 16,666,667 ns.
  return std::llround(1e9 / refreshHz);
}

// Refreshes are the controller's blank sequence numbers (32 bits that wrap, counted on in 64).
class TDrmVerticalBlank : public TScheduledPacer {
 public:
  TDrmVerticalBlank(int fd, double refreshHz) : TScheduledPacer(refreshHz), fd_(fd) {}
  ~TDrmVerticalBlank() override { ::close(fd_); }

  // Waits for a blank (relative: that many from now; absolute: that sequence number) and notes
  // the sequence number it came with.
  bool Wait(uint32_t type, uint32_t sequence) {
    DrmWaitVBlank wait{};
    wait.request.type = type;
    wait.request.sequence = sequence;
    int result;
    do {
      result = ::ioctl(fd_, kDrmIoctlWaitVBlank, &wait);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    // The first reply seeds lastSequence_, so the first blank adds nothing to refreshes_.
    if (!counting_) {
      counting_ = true;
      lastSequence_ = wait.reply.sequence;
    }
    // The 32-bit difference wraps, so going from 4294967295 to 1 still adds 2.
    refreshes_ += static_cast<uint32_t>(wait.reply.sequence - lastSequence_);
    lastSequence_ = wait.reply.sequence;
    return true;
  }

  std::string Description() const override {
    return lost_ ? "refresh limiter (vertical blank lost)" : "vertical blank of /dev/dri/card0";
  }

 protected:
  int64_t CurrentRefresh() override {
    // A relative wait for 0 blanks reads the count under way; a failure switches to the clock from
    // here on.
    if (!lost_ && !Wait(kDrmVBlankRelative, 0)) LoseBlanks();
    if (lost_) return (MonotonicNanoseconds() - lostOrigin_) / PeriodOf(refreshHz_);
    return refreshes_;
  }

  void SleepUntilRefresh(int64_t refresh) override {
    // ahead of 0 or less means the refresh has already come, so there is no wait; the absolute
    // target wraps in 32 bits like the kernel's count.
    const int64_t ahead = refresh - refreshes_;
    if (!lost_ && ahead > 0 &&
        !Wait(kDrmVBlankAbsolute, lastSequence_ + static_cast<uint32_t>(ahead))) {
      LoseBlanks();
    }
    // This also covers a loss just found by the wait above, which then sleeps on the clock grid
    // instead.
    if (lost_) SleepUntilNanoseconds(lostOrigin_ + refresh * PeriodOf(refreshHz_));
  }

 private:
  // The display went off or away: keep the pace with a clock from now on, the refreshes counted
  // on from where the blanks stopped.
  void LoseBlanks() {
    lost_ = true;
    // The origin is set back by the refreshes already counted, so the count goes on: with 600
    // refreshes at 60 Hz it lies 10 s back and CurrentRefresh still gives 600.
    lostOrigin_ = MonotonicNanoseconds() - refreshes_ * PeriodOf(refreshHz_);
  }

  int fd_;
  bool counting_ = false;
  uint32_t lastSequence_ = 0;
  int64_t refreshes_ = 0;
  bool lost_ = false;
  int64_t lostOrigin_ = 0;
};

}  // namespace

// ---- TScheduledPacer ----------------------------------------------------------------------------

double PlausibleRefreshHz(double refreshHz) {
  // NaN fails isfinite and falls back to 60 like any out-of-range rate.
  return std::isfinite(refreshHz) && refreshHz >= kLowestRefreshHz && refreshHz <= kHighestRefreshHz
             ? refreshHz
             : kFallbackRefreshHz;
}

TScheduledPacer::TScheduledPacer(double refreshHz)
    : refreshHz_(PlausibleRefreshHz(refreshHz)), schedule_(refreshHz_) {}

int TScheduledPacer::PlanFrame() {
  const int64_t current = CurrentRefresh();
  // The first plan, and the first after Restart, starts the schedule at the refresh it finds, so
  // no steps pile up for the time before it.
  if (!started_) {
    started_ = true;
    schedule_.Restart(current);
  }
  const TStepSchedule::TFrame frame = schedule_.Next(current);
  plannedRefresh_ = frame.refresh;
  planned_ = true;
  return frame.steps;
}

void TScheduledPacer::WaitForVerticalBlank() {
  // planned_ is cleared here, so every wait uses one plan and the next wait plans anew unless
  // PlanFrame runs first.
  if (!planned_) PlanFrame();
  planned_ = false;
  // Late means the planned refresh is already under way or past when the wait begins.
  if (CurrentRefresh() >= plannedRefresh_) ++late_;
  SleepUntilRefresh(plannedRefresh_);
}

void TScheduledPacer::Restart() {
  planned_ = false;
  started_ = false;  // the next plan starts the schedule again at the refresh it finds
}

// ---- TRefreshLimiter ----------------------------------------------------------------------------

TRefreshLimiter::TRefreshLimiter(double refreshHz, Clock clock, SleepUntil sleepUntil)
    : TScheduledPacer(refreshHz),
      clock_(clock ? std::move(clock) : Clock(&MonotonicNanoseconds)),
      sleepUntil_(sleepUntil ? std::move(sleepUntil) : SleepUntil(&SleepUntilNanoseconds)),
      period_(PeriodOf(refreshHz_)) {}

int64_t TRefreshLimiter::CurrentRefresh() {
  const int64_t now = clock_();
  // The first reading fixes the grid, so it is refresh 0; at 16,666,667 ns a period, 40 ms later
  // it is refresh 2.
  if (origin_ < 0) origin_ = now;
  return (now - origin_) / period_;
}

void TRefreshLimiter::SleepUntilRefresh(int64_t refresh) {
  // origin_ is set by then, because WaitForVerticalBlank reads CurrentRefresh before it sleeps.
  sleepUntil_(origin_ + refresh * period_);
}

std::string TRefreshLimiter::Description() const {
  return "refresh limiter";
}

std::unique_ptr<IFramePacer> OpenDrmVerticalBlank(double refreshHz) {
  const int fd = ::open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The pacer owns the descriptor from here, so the null returns below close it as the pacer is
  // destroyed.
  auto pacer = std::make_unique<TDrmVerticalBlank>(fd, refreshHz);
  // Three blanks must come, at a rate between 24 and 500 per second, before we trust them.
  const int64_t start = MonotonicNanoseconds();
  for (int i = 0; i < 3; ++i) {
    // Each relative wait of 1 blocks until the next blank.
    if (!pacer->Wait(kDrmVBlankRelative, 1)) return nullptr;
  }
  // The mean seconds a blank from three waits; at 60 Hz about 0.0167.
  const double perBlank = static_cast<double>(MonotonicNanoseconds() - start) / 3e9;
  // The limits are 1/502.5 and 1/23.88 seconds, about 0.002 s and 0.042 s.
  if (perBlank < 1.0 / kHighestRefreshHz || perBlank > 1.0 / kLowestRefreshHz) return nullptr;
  return pacer;
}

std::unique_ptr<IFramePacer> CreateDisplayPacer(double refreshHz, bool limiterOnly) {
  // Only a finite positive rate out of range is reported; zero, negative or NaN fall back to 60
  // silently.
  if (PlausibleRefreshHz(refreshHz) != refreshHz && std::isfinite(refreshHz) && refreshHz > 0) {
    std::fprintf(stderr,
                 "tessarine: the display refreshes %.3f times a second, outside 24 to 500: frames "
                 "are paced at %.0f Hz\n",
                 refreshHz, kFallbackRefreshHz);
    std::fflush(stderr);
  }
  refreshHz = PlausibleRefreshHz(refreshHz);
  if (!limiterOnly) {
    // A null vertical blank falls through to the limiter.
    if (auto vblank = OpenDrmVerticalBlank(refreshHz)) return vblank;
  }
  return std::make_unique<TRefreshLimiter>(refreshHz);
}

}  // namespace tess
