/*
 * Keeps one process-wide record of the failure kinds already reported, so each kind yields a
 * single line. The line goes to the installed listener, or to standard error when there is none.
 * ResetFailureLog lets every kind be reported again.
 */
#include "saver/failurelog.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tess {

namespace {

// One log for the run, whichever monitor's engine meets a failure: the user hears of each kind
// once.
struct Log {
  FailureListener listener;
  // One flag per kind, indexed by the kind's value and sized by kCount, all false at first.
  std::array<bool, static_cast<size_t>(TFailureKind::kCount)> told{};
};
Log theLog;

Log& TheLog() {
  return theLog;
}

const char* Subject(TFailureKind kind) {
  switch (kind) {
    case TFailureKind::kFrame:
      return "frames are skipped";
    case TFailureKind::kSprite:
      return "a symbol could not be drawn";
    case TFailureKind::kBackground:
      return "the background picture could not be drawn";
    case TFailureKind::kFlip:
      return "a frame could not be shown";
    case TFailureKind::kCount:
      break;
  }
  return "a failure";
}

}  // namespace

FailureListener SetFailureListener(FailureListener listener) {
  // Hands back the previous listener so the caller can put it back later.
  return std::exchange(TheLog().listener, std::move(listener));
}

void ReportFailure(TFailureKind kind, const std::string& what) {
  Log& log = TheLog();
  bool& told = log.told[static_cast<size_t>(kind)];
  if (told) return;
  // Set before the line is sent, so a listener that reports the same kind again returns at once.
  told = true;
  const std::string line = std::string("tessarine: ") + Subject(kind) + ": " + what +
                           " (further failures of this kind are not shown)";
  if (log.listener) {
    log.listener(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void ResetFailureLog() {
  TheLog().told = {};
}

}  // namespace tess
