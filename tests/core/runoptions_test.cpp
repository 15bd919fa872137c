// The environment is read once into the run's options: what each TESSARINE_* value becomes.
#include "core/runoptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace tess {
namespace {

// Each case sets one variable, reads the options afresh, checks one predicate and unsets the
// variable again, so no case sees another's value. The defaults check assumes that none are set
// when the test starts.
TEST(RunOptions, EachVariableIsReadAsTheProgramTakesIt) {
  const struct {
    const char* name;
    const char* value;
    // Checked against the options read while only this case's variable is set.
    std::function<bool(const TRunOptions&)> holds;
  } cases[] = {
      {"TESSARINE_SCALE", "1", [](const TRunOptions& o) { return o.scale == 1; }},
      {"TESSARINE_SCALE", "3", [](const TRunOptions& o) { return o.scale == 3; }},
      {"TESSARINE_SCALE", "5", [](const TRunOptions& o) { return !o.scale; }},
      {"TESSARINE_SCALE", "x", [](const TRunOptions& o) { return !o.scale; }},
      {"TESSARINE_RENDERER", "gl",
       [](const TRunOptions& o) { return o.renderer == TRendererMode::kGl; }},
      {"TESSARINE_RENDERER", "software",
       [](const TRunOptions& o) { return o.renderer == TRendererMode::kSoftware; }},
      {"TESSARINE_RENDERER", "vulkan",
       [](const TRunOptions& o) {
         // An unknown renderer name falls back to kAuto and records exactly one problem instead of
         // failing.
         return o.renderer == TRendererMode::kAuto && o.problems.size() == 1;
       }},
      {"TESSARINE_STATS", "1", [](const TRunOptions& o) { return o.stats; }},
      {"TESSARINE_STATS", "0", [](const TRunOptions& o) { return !o.stats; }},
      {"TESSARINE_DIRECT", "0", [](const TRunOptions& o) { return !o.direct; }},
      {"TESSARINE_SHM", "0", [](const TRunOptions& o) { return !o.sharedMemory; }},
      {"TESSARINE_PACING", "limiter", [](const TRunOptions& o) { return o.limiterOnly; }},
      {"TESSARINE_SELF_CHECK", "0", [](const TRunOptions& o) { return !o.selfCheck; }},
      {"TESSARINE_FAIL_SELF_CHECK", "", [](const TRunOptions& o) { return o.failSelfCheck; }},
      {"TESSARINE_FAIL_DEVICE_AFTER", "30",
       [](const TRunOptions& o) { return o.loseDeviceAtFrame == 30; }},
  };
  // With nothing set: stats off; direct, shared memory and self-check on; no problems recorded.
  const TRunOptions unset = RunOptionsFromEnvironment();
  EXPECT_TRUE(!unset.stats && unset.direct && unset.sharedMemory && unset.selfCheck &&
              unset.problems.empty());
  for (const auto& c : cases) {
    ::setenv(c.name, c.value, 1);
    // All cases share one test, so the name and value tell which one failed. An empty
    // TESSARINE_FAIL_SELF_CHECK still turns the flag on, and scale "5" and "x" both leave scale
    // unset.
    EXPECT_TRUE(c.holds(RunOptionsFromEnvironment())) << c.name << "=" << c.value;
    ::unsetenv(c.name);
  }
}

}  // namespace
}  // namespace tess
