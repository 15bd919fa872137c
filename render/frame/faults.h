#pragma once
// Faults the drawing layer can be made to meet, so that tests walk the paths that real memory
// exhaustion, a lost graphics device or a device with other arithmetic would take. This is the
// one place tests set them (and start-up, from the faults the end-to-end tests ask of the run's
// options); production code only asks.
#include <cstdint>
#include <functional>

namespace tess {

struct TInjectedFaults {
  // Asked before a surface's pixels are allocated: true refuses them.
  std::function<bool(int32_t width, int32_t height, bool systemMemory)> refusePixels;
  // The graphics device's next frame fails as a lost device's would.
  bool loseDeviceNextFrame = false;
  // The device rounds text smoothing otherwise than the processor (down, not to nearest).
  bool misroundText = false;
  // The graphics device fails its self-check (TESSARINE_FAIL_SELF_CHECK set)...
  bool failSelfCheck = false;
  // ...or is lost at this frame of a window (TESSARINE_FAIL_DEVICE_AFTER=N; 0 for never).
  long loseDeviceAtFrame = 0;
};

TInjectedFaults& InjectedFaults();

// Sets faults for one scope and clears them at its end, whatever the test's outcome.
class TFaultScope {
 public:
  explicit TFaultScope(TInjectedFaults faults) { InjectedFaults() = std::move(faults); }
  ~TFaultScope() { InjectedFaults() = {}; }
  TFaultScope(const TFaultScope&) = delete;
  TFaultScope& operator=(const TFaultScope&) = delete;
};

}  // namespace tess
