/*
 * Turns the idle passes of the Qt event loop into frame ticks. A zero-interval QTimer fires
 * whenever the loop is idle, and IdleStep raises OnTimer only once the interval has passed on a
 * wrapping millisecond clock. SetEnabled and Loaded decide when Start runs. Start and Stop track
 * running_, while Resume and Pause only start and stop the idle timer, so with ActiveOnly the
 * application-state handler can pause a running timer without changing running_. An exception from
 * a tick goes to ReportException and the loop keeps going.
 */
#include "render/dx/dxtimer.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <exception>

#include "render/dx/errorreport.h"

namespace tess {

TDXTimer::TDXTimer() {
  idle_.setInterval(0);  // runs whenever the event loop has nothing else to do
  connect(&idle_, &QTimer::timeout, this, [this] {
    try {
      IdleStep();
    } catch (const std::exception& error) {
      ReportException(error);
    }
  });
  // Read once here, before any state signal arrives, so that the first Start knows whether to
  // resume at once under ActiveOnly.
  applicationActive_ = ApplicationIsActive();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
              const bool active = state == Qt::ApplicationActive;
              // Qt has more states than active and inactive, and several of them map to the same
              // boolean; repeats are dropped so that OnActivate and OnDeactivate fire only on a
              // real change.
              if (active == applicationActive_) return;
              applicationActive_ = active;
              if (active) {
                ApplicationActivated();
              } else {
                ApplicationDeactivated();
              }
            });
  }
}

TDXTimer::~TDXTimer() {
  Stop();
}

uint32_t TDXTimer::SystemClock() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count wraps about every 49.7 days; IdleStep's unsigned
  // subtraction still gives the right elapsed time across a wrap.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TDXTimer::ApplicationIsActive() {
  // Without a GUI application there are no state signals, so the timer counts as always active.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return true;
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TDXTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Before Loaded only the flag changes; Loaded starts the timer then.
  if (loading_) return;
  if (enabled_) {
    Start();
  } else {
    Stop();
  }
}

void TDXTimer::SetInterval(int32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  // A negative interval is stored as 0, so every idle pass ticks. The divisor is kept at 1 or
  // more, so the lag division never divides by zero. Example: interval 0 gives stored 0 and
  // divisor 1.
  storedInterval_ = static_cast<uint32_t>(std::max(milliseconds, 0));
  divisor_ = static_cast<uint32_t>(std::max(milliseconds, 1));
}

void TDXTimer::Loaded() {
  loading_ = false;
  if (enabled_) Start();
}

void TDXTimer::Start() {
  Stop();
  // running_ is set even when the timer stays paused, so a later ApplicationActivated resumes it.
  if (!ActiveOnly || applicationActive_) Resume();
  running_ = true;
}

void TDXTimer::Stop() {
  if (!running_) return;
  Pause();
  running_ = false;
}

void TDXTimer::Resume() {
  // The clock restarts here, so time spent paused is not reported as lag.
  lastTickTime_ = clock_();
  idle_.start();
}

void TDXTimer::Pause() {
  idle_.stop();
}

void TDXTimer::ApplicationActivated() {
  applicationActive_ = true;
  if (OnActivate) OnActivate(*this);
  if (running_ && ActiveOnly) Resume();
}

void TDXTimer::ApplicationDeactivated() {
  applicationActive_ = false;
  if (OnDeactivate) OnDeactivate(*this);
  if (running_ && ActiveOnly) Pause();
}

void TDXTimer::IdleStep() {
  const uint32_t now = clock_();
  const uint32_t elapsed = now - lastTickTime_;  // unsigned: a wrap of the clock is harmless
  if (elapsed < storedInterval_) return;
  lastTickTime_ = now;
  // lagCount is the number of whole intervals that passed. Example: interval 20 and elapsed 65
  // give 3, and the remaining 5 ms are dropped because lastTickTime_ becomes now.
  int32_t lagCount = static_cast<int32_t>(elapsed / divisor_);
  // Reached with interval 0 and elapsed 0 (0 / 1 = 0): a tick always reports at least 1.
  if (lagCount < 1) lagCount = 1;
  if (OnTimer) OnTimer(*this, lagCount);
}

}  // namespace tess
