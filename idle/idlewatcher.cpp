/*
 * Decides when the saver starts and ends from flags for idle, held, locked, running and ending.
 * Starts go through control_.start only when the user is idle, not held, not locked, nothing runs
 * here and control_.runsElsewhere() is false. End calls control_.end at most once per run, and
 * SaverEnded clears both running and ending.
 */
#include "idle/idlewatcher.h"

namespace tess {

void TIdleWatcher::UserIdle() {
  idle_ = true;
  control_.say("idle");
  StartIfDue("the user is idle");
}

void TIdleWatcher::UserActive() {
  idle_ = false;
  control_.say("active");
  End("the user is back");
}

void TIdleWatcher::Held(bool held) {
  // A repeat of the current state is ignored, so no message is said.
  if (held == held_) return;
  held_ = held;
  control_.say(held ? "held awake" : "no longer held awake");
  // Released while the user stays idle: the idle time has long passed.
  if (!held) StartIfDue("the user is still idle");
}

void TIdleWatcher::Locked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  control_.say(locked ? "session locked" : "session unlocked");
  // Only locking ends the saver; unlocking starts nothing.
  if (locked) End("the session is locked");
}

void TIdleWatcher::DesktopTakesOver(const std::string& why) {
  control_.say(why);
  End(why);
}

void TIdleWatcher::AskedActive(bool active) {
  if (!active) {
    End("asked to end");
  } else if (!locked_ && !running_ && !control_.runsElsewhere()) {
    control_.say("asked to start");
    running_ = true;
    control_.start();
  }
}

void TIdleWatcher::SaverEnded() {
  running_ = ending_ = false;
  control_.say("saver ended");
}

void TIdleWatcher::StartIfDue(const char* why) {
  if (!idle_ || held_ || locked_ || running_) return;
  if (control_.runsElsewhere()) {
    control_.say("a saver of ours runs already");
    return;
  }
  control_.say(std::string("saver started: ") + why);
  running_ = true;
  control_.start();
}

void TIdleWatcher::End(const std::string& why) {
  // ending_ makes the end request go out once, until SaverEnded clears it.
  if (!running_ || ending_) return;
  ending_ = true;
  control_.say("saver ended by the watcher: " + why);
  control_.end();
}

}  // namespace tess
