/*
 * Gathers compose and present times per frame over a window of at least five seconds. When a frame
 * ends the window, it prints one line with frame rate, CPU per frame, medians and pacer counts,
 * then starts a new window. A disabled instance returns at once from every entry point.
 */
#include "saver/framestats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "render/pacing/framepacer.h"
#include "render/present/presenter.h"

namespace tess {

namespace {

constexpr double kReportSeconds = 5.0;

// nth_element reorders the vector in place. For an even count it picks the upper middle: four
// values give index 2.
double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

double ProcessCpuMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // 1 s and 250000 µs give 1250 ms.
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

TFrameStats::TFrameStats(bool enabled) : enabled_(enabled) {
  if (!enabled_) return;
  // At five seconds a window, this is room for about 400 frames a second before the vectors grow.
  compose_.reserve(2048);
  present_.reserve(2048);
  Restart();
}

void TFrameStats::Restart() {
  if (!enabled_) return;
  compose_.clear();
  present_.clear();
  steps_ = 0;
  cpuAtWindowStart_ = ProcessCpuMilliseconds();
  windowStart_ = std::chrono::steady_clock::now();
}

void TFrameStats::AddFrame(double composeMilliseconds, double presentMilliseconds, int steps,
                           IPresenter* presenter) {
  if (!enabled_) return;
  // Said once per object: Restart does not clear this flag.
  if (!firstFrameSaid_) {
    firstFrameSaid_ = true;
    std::fprintf(stderr, "tessarine: %s%sfirst frame shown %.0f ms after start\n", label_.c_str(),
                 label_.empty() ? "" : ": ", MillisecondsSinceProcessStart());
  }
  steps_ += steps;
  compose_.push_back(composeMilliseconds);
  present_.push_back(presentMilliseconds);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - windowStart_).count();
  // Only checked as a frame arrives, so a report always has at least one frame to divide by.
  if (seconds >= kReportSeconds) {
    Report(seconds, presenter != nullptr ? presenter->Pacer() : nullptr,
           presenter != nullptr ? presenter->RendererDescription() : std::string());
  }
}

void TFrameStats::Report(double seconds, const IFramePacer* pacer, const std::string& renderer) {
  const double frames = static_cast<double>(compose_.size());
  const double cpu = ProcessCpuMilliseconds();
  // A long pacer description is cut off by snprintf at the buffer's size.
  char pacing[224] = "";
  if (pacer != nullptr) {
    // A pacer made since the window began (a new refresh rate) counts from nothing.
    if (pacer != countedPacer_ || pacer->LateFrames() < lateAtWindowStart_ ||
        pacer->StepsSkipped() < skippedAtWindowStart_) {
      lateAtWindowStart_ = skippedAtWindowStart_ = 0;
    }
    std::snprintf(pacing, sizeof pacing,
                  "; refresh %.1f Hz, %.1f steps per second (%s), %lld frames late, %lld steps "
                  "skipped",
                  pacer->RefreshHz(), static_cast<double>(steps_) / seconds,
                  pacer->Description().c_str(),
                  static_cast<long long>(pacer->LateFrames() - lateAtWindowStart_),
                  static_cast<long long>(pacer->StepsSkipped() - skippedAtWindowStart_));
    // The counts now become the baseline for the next window's differences.
    countedPacer_ = pacer;
    lateAtWindowStart_ = pacer->LateFrames();
    skippedAtWindowStart_ = pacer->StepsSkipped();
  }
  const std::string who = label_.empty() ? "" : label_ + ": ";
  std::fprintf(stderr,
               "tessarine: %s%.1f fps, %.3f ms CPU per frame, composition %.3f ms, present %.3f ms "
               "(medians over %.0f frames)%s%s%s\n",
               who.c_str(), frames / seconds, (cpu - cpuAtWindowStart_) / frames, Median(compose_),
               Median(present_), frames, pacing, renderer.empty() ? "" : "; renderer ",
               renderer.c_str());
  std::fflush(stderr);
  Restart();
}

double MillisecondsSinceProcessStart() {
  // The start time is field 22 of /proc/self/stat, in clock ticks after boot; the command name
  // before it may hold blanks, so the fields are counted from its closing parenthesis.
  std::ifstream file("/proc/self/stat");
  std::string text;
  std::getline(file, text);
  // The last ')' is the one that ends the command name, even when the name holds parentheses.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // The first field after the parenthesis is field 3, so this leaves field 22 in `field`.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  // Clock ticks become seconds after boot, the same base as CLOCK_BOOTTIME. At 100 ticks a second,
  // 12345 ticks is 123.45 s; at a boot time of 130.45 s the result is 7000 ms.
  const double started =
      std::strtod(field.c_str(), nullptr) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started) *
         1000;
}

}  // namespace tess
