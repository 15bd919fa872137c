#pragma once
// Whether and how a window's frames go to the graphics device. Making a context loads the
// driver, and Mesa's rasteriser on the processor starts threads and maps tens of megabytes that
// stay until the process ends, also when the device is then refused. So `auto` first asks a
// short-lived child (this program run with kGlProbeArgument), which makes a windowless context,
// says what it found and ends: where the only GL is a rasteriser, nothing of it is ever loaded
// here. The child runs while the saver starts; where none was started (tests, tools), the
// question is asked in-process.
#include <cstdint>
#include <memory>
#include <string>

#include "render/gl/rendererchoice.h"

namespace tess {

inline constexpr const char* kGlProbeArgument = "--probe-gl";

// Under `auto`, starts asking `program` (which answers kGlProbeArgument) now, so that the answer
// is ready by the time the first window opens. Without it the question is asked in-process.
void StartGlProbe(const std::string& program, TRendererMode mode);

// Why no context should be tried under `mode`, or empty when one may be. The device is asked
// once per process: it is the machine's, not a window's.
std::string RefusalBeforeContext(TRendererMode mode);

// The child's side: prints "device <GL_RENDERER>", "software <GL_RENDERER>" or "none <why>" on
// standard output and returns the exit status (0 where a context was made).
int AnswerGlProbe();

}  // namespace tess
