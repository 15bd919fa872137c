#include "render/dx/errorreport.h"

#include <cstdio>
#include <utility>

namespace tess {

namespace {

// The application's one report, as the GUI layer has one per application: every window's loop
// shows its errors the same way.
ExceptionReporter reporter;

ExceptionReporter& Reporter() {
  return reporter;
}

}  // namespace

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter) {
  return std::exchange(Reporter(), std::move(reporter));
}

void ReportException(const std::exception& error) {
  if (const auto& reporter = Reporter()) {
    reporter(error);
    return;
  }
  std::fprintf(stderr, "tessarine: %s\n", error.what());
}

}  // namespace tess
