#include "render/pacing/framepacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <vector>

#include "render/display/displayscale.h"
#include "render/pacing/stepschedule.h"

namespace tess {
namespace {

TEST(TRefreshLimiter, SleepsToTheRefreshThatShowsTheNextStep) {
  int64_t now = 1'000'000;
  std::vector<int64_t> sleeps;
  TRefreshLimiter limiter(
      120.0, [&] { return now; },
      [&](int64_t until) {
        sleeps.push_back(until);
        now = until;
      });
  constexpr int64_t kPeriod = 8'333'333;
  EXPECT_EQ(limiter.PeriodNanoseconds(), kPeriod);
  EXPECT_EQ(limiter.PlanFrame(), 1);  // the first plan starts the grid and the steps
  limiter.WaitForVerticalBlank();
  EXPECT_EQ(sleeps.back(), 1'000'000 + kPeriod);
  now += 1'000'000;  // a quick frame: a step every second refresh at 120 Hz
  EXPECT_EQ(limiter.PlanFrame(), 1);
  limiter.WaitForVerticalBlank();
  EXPECT_EQ(sleeps.back(), 1'000'000 + 3 * kPeriod);
  now += 5 * kPeriod;  // a frame four refreshes late takes the two steps it missed, and one more
  EXPECT_EQ(limiter.PlanFrame(), 2);
  limiter.WaitForVerticalBlank();
  EXPECT_EQ(sleeps.back(), 1'000'000 + 9 * kPeriod);
  EXPECT_EQ(limiter.LateFrames(), 0);
  EXPECT_EQ(limiter.PlanFrame(), 1);
  now += 3 * kPeriod;  // composed past the refresh it was planned for: late
  limiter.WaitForVerticalBlank();
  EXPECT_EQ(limiter.LateFrames(), 1);
  EXPECT_EQ(limiter.StepsSkipped(), 1);  // of the frame four refreshes late
  now += 3'600'000'000'000;  // an hour stopped: no race to catch up, and the steps let go said
  EXPECT_EQ(limiter.PlanFrame(), 2);
  EXPECT_GT(limiter.StepsSkipped(), 215'000);
  limiter.Restart();  // after a pause: one step on the next refresh
  EXPECT_EQ(limiter.PlanFrame(), 1);
}

TEST(TRefreshLimiter, ImplausibleRatesFallBackToSixtyHertz) {
  const struct {
    double hz;
    int64_t period;
  } cases[] = {
      {0.0, 16'666'667},
      {-1.0, 16'666'667},
      {1e9, 16'666'667},
      {std::numeric_limits<double>::quiet_NaN(), 16'666'667},
      {23.0, 16'666'667},
      {144.0, 6'944'444},
      {24000.0 / 1001, 41'708'333},  // film's 23.976
      {502.0, 1'992'032},
      {503.0, 16'666'667},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TRefreshLimiter(c.hz).PeriodNanoseconds(), c.period) << c.hz;
}

// Ten seconds of refreshes at each rate, every frame on time: the refresh of each step.
std::vector<int64_t> StepRefreshes(double hz, double frameCap = 0) {
  TStepSchedule schedule(hz);
  schedule.CapFrames(frameCap);
  schedule.Restart(0);
  std::vector<int64_t> steps;
  const auto refreshes = static_cast<int64_t>(10 * hz);
  for (int64_t current = 0;;) {
    const TStepSchedule::TFrame frame = schedule.Next(current);
    if (frame.refresh > refreshes) break;
    EXPECT_GT(frame.refresh, current);
    for (int i = 0; i < frame.steps; ++i)
      steps.push_back(frame.refresh);
    current = frame.refresh;
  }
  return steps;
}

TEST(TStepSchedule, SixtyStepsASecondSpreadEvenlyOnEveryRefreshRate) {
  const struct {
    double hz;
    int everyKth;  // a step exactly every k-th refresh; 0 where the rate is no whole multiple
  } cases[] = {{23.976, 0},   {24, 0},  {30, 0},  {50, 0},  {59.94, 1},  {60, 1},
               {75, 0},       {90, 0},  {100, 0}, {120, 2}, {143.9, 0},  {144, 0},
               {144.0006, 0}, {165, 0}, {180, 3}, {240, 4}, {359.99, 6}, {360, 6}};
  for (const auto& c : cases) {
    const std::vector<int64_t> steps = StepRefreshes(c.hz);
    const double perSecond = static_cast<double>(steps.size()) / 10.0;
    EXPECT_NEAR(perSecond, 60.0, 0.6) << c.hz;
    int64_t shortest = INT64_MAX, longest = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
      shortest = std::min(shortest, steps[i] - steps[i - 1]);
      longest = std::max(longest, steps[i] - steps[i - 1]);
    }
    EXPECT_LE(longest - shortest, 1)
        << c.hz << " Hz: steps " << shortest << " to " << longest << " refreshes apart";
    if (c.everyKth > 0) {
      EXPECT_EQ(shortest, c.everyKth) << c.hz;
      EXPECT_EQ(longest, c.everyKth) << c.hz;
    }
  }
}

// Under a frame cap the steps keep 60 a second, fewer frames taking more of them each.
TEST(TStepSchedule, AFrameCapKeepsTheStepsInFewerFrames) {
  const struct {
    double hz, cap, framesPerSecond;
  } cases[] = {{60, 30, 30},  {59.94, 30, 29.97}, {60, 10, 10},  {144, 30, 28.8}, {60, 45, 30},
               {120, 30, 30}, {60, 60, 60},       {144, 60, 60}, {75, 20, 18.75}, {60, 0, 60}};
  for (const auto& c : cases) {
    const std::vector<int64_t> steps = StepRefreshes(c.hz, c.cap);
    EXPECT_NEAR(static_cast<double>(steps.size()) / 10.0, 60.0, 0.6) << c.hz << "/" << c.cap;
    std::vector<int64_t> frames = steps;
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    EXPECT_NEAR(static_cast<double>(frames.size()) / 10.0, c.framesPerSecond, 0.2)
        << c.hz << " Hz capped at " << c.cap;
  }
}

TEST(DisplayScale, RoundsThePixelRatioAndTakesTheOverride) {
  const struct {
    double ratio;
    std::optional<int> forced;
    int scale;
  } cases[] = {{1.0, {}, 1}, {1.25, {}, 1}, {1.49, {}, 1}, {1.5, {}, 2}, {2.0, {}, 2},
               {2.4, {}, 2}, {3.0, {}, 3},  {9.0, {}, 4},  {2.0, 1, 1},  {1.0, 3, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(DisplayScale(c.ratio, c.forced), c.scale) << c.ratio << " " << c.forced.value_or(0);
  EXPECT_EQ(DisplayScaleForDpi(192, {}), 2);
  EXPECT_EQ(DisplayScaleForDpi(120, {}), 1);
  EXPECT_EQ(DisplayScaleForDpi(0, {}), 1);
}

TEST(TRefreshLimiter, RealWaitsSleepAboutOnePeriod) {
  TRefreshLimiter limiter(60.0);
  limiter.WaitForVerticalBlank();
  const auto start = std::chrono::steady_clock::now();
  limiter.WaitForVerticalBlank();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GT(elapsed, std::chrono::milliseconds(5));
  EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace tess
