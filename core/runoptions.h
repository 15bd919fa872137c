#pragma once
// What this run's environment asks of the program: every TESSARINE_* variable it honours, read
// once at start into one record that is handed to whatever it concerns. Tests make the record
// instead of setting the environment. (The variables of the platform, DISPLAY and the like, are
// the platform's and its libraries'.)
#include <optional>
#include <string>
#include <vector>

namespace tess {

// Which renderer composes the frames: the graphics device where it is a real one (not a
// rasteriser on the processor) and passes its self-check, the device whenever a context can be
// made, or never.
enum class TRendererMode { kAuto, kGl, kSoftware };

struct TRunOptions {
  // TESSARINE_STATS=1: frame rates and costs, visibility, power and renderer checks on standard
  // error.
  bool stats = false;
  // TESSARINE_RENDERER=auto|gl|software.
  TRendererMode renderer = TRendererMode::kAuto;
  // TESSARINE_DIRECT=0: frames through Qt's backing store on X too, not our own connection.
  bool direct = true;
  // TESSARINE_SHM=0: pixels sent in the X requests, as to a remote display.
  bool sharedMemory = true;
  // TESSARINE_PACING=limiter: no vertical blank of the display, the refresh limiter only.
  bool limiterOnly = false;
  // TESSARINE_SCALE=1..4: this whole-number HiDPI scale, whatever the display says.
  std::optional<int> scale;
  // TESSARINE_SELF_CHECK=0: the device is taken without its self-check (measuring on Mesa's
  // no-op driver, which draws nothing and so can never pass it).
  bool selfCheck = true;
  // Faults the end-to-end tests ask of the real program: TESSARINE_FAIL_SELF_CHECK (set) and
  // TESSARINE_FAIL_DEVICE_AFTER=N (the device is lost at a window's Nth frame).
  bool failSelfCheck = false;
  long loseDeviceAtFrame = 0;
  // Not from the environment: a frame that took at least this long to draw on the processor
  // has the next one drawn on two threads (tests force 0, or keep the second thread away).
  double secondThreadAfterMs = 3.0;
  // What was not understood, one line each, for start-up to say.
  std::vector<std::string> problems;
};

TRunOptions RunOptionsFromEnvironment();

}  // namespace tess
