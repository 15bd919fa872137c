/*
 * Reads the TESSARINE_* variables into a TRunOptions. An unset variable reads as an empty string,
 * and each value is matched by exact text. A renderer value that is not understood is recorded in
 * problems.
 */
#include "core/runoptions.h"

#include <cstdlib>
#include <string_view>

namespace tess {

namespace {

constexpr int kMaxScale = 4;

std::string_view Value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TRunOptions RunOptionsFromEnvironment() {
  TRunOptions options;
  options.stats = Value("TESSARINE_STATS") == "1";
  const std::string_view renderer = Value("TESSARINE_RENDERER");
  if (renderer == "gl") {
    options.renderer = TRendererMode::kGl;
  } else if (renderer == "software") {
    options.renderer = TRendererMode::kSoftware;
  } else if (!renderer.empty() && renderer != "auto") {
    options.problems.push_back("TESSARINE_RENDERER=" + std::string(renderer) +
                               " is not auto, gl or software: taken as auto");
  }
  // Only an exact "0" turns these off; any other value, empty included, keeps them on.
  options.direct = Value("TESSARINE_DIRECT") != "0";
  options.sharedMemory = Value("TESSARINE_SHM") != "0";
  options.limiterOnly = Value("TESSARINE_PACING") == "limiter";
  if (const std::string_view scale = Value("TESSARINE_SCALE");
      scale.size() == 1 && scale[0] >= '1' && scale[0] <= '0' + kMaxScale) {
    options.scale = scale[0] - '0';
  }
  // Only the first character counts: "0" or "00" disables the check, and empty keeps it.
  options.selfCheck = Value("TESSARINE_SELF_CHECK").substr(0, 1) != "0";
  // Being set at all counts, even when empty.
  options.failSelfCheck = std::getenv("TESSARINE_FAIL_SELF_CHECK") != nullptr;
  // Unset or non-numeric text gives 0.
  options.loseDeviceAtFrame = std::atol(std::string(Value("TESSARINE_FAIL_DEVICE_AFTER")).c_str());
  return options;
}

}  // namespace tess
