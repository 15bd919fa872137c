#pragma once
// A pacer for headless tests: every frame takes the same number of scene steps; waits for the
// refresh are counted, never slept.
#include <cstdint>
#include <string>

#include "render/pacing/framepacer.h"

namespace tess {

class TTestPacer : public IFramePacer {
 public:
  explicit TTestPacer(int steps = 1) : steps_(steps) {}
  int PlanFrame() override { return steps_; }
  void WaitForVerticalBlank() override { ++waits; }
  void Restart() override {}
  void CapFrames(double framesPerSecond) override { cap = framesPerSecond; }
  std::string Description() const override { return "test pacer"; }
  double RefreshHz() const override { return 60; }
  double StepsPerSecond() const override { return 60; }
  int64_t LateFrames() const override { return 0; }
  int64_t StepsSkipped() const override { return 0; }

  int waits = 0;
  double cap = 0;

 private:
  int steps_;
};

}  // namespace tess
