#pragma once
// When the idle watcher starts the saver and when it ends it, as a small state machine over what
// the session tells: the user idle or active again, something holding the screen awake, the
// session locked, the desktop's own lock or blank beginning, the saver ending by itself. It
// starts a saver only for an idle user, with nothing held and nothing locked, and ends it when
// the user is back or the desktop locks: the desktop's lock is the user's security and never
// waits for us.
#include <functional>
#include <string>

namespace tess {

// What the watcher does about the saver.
struct TSaverControl {
  std::function<void()> start;
  std::function<void()> end;
  // Whether a saver of ours already runs that we did not start (or the settings dialog is open).
  std::function<bool()> runsElsewhere;
  // One line for the statistics (TESSARINE_STATS): what happened.
  std::function<void(const std::string&)> say;
};

class TIdleWatcher {
 public:
  explicit TIdleWatcher(TSaverControl control) : control_(std::move(control)) {}

  void UserIdle();
  void UserActive();
  // Something holds the screen awake (a film, a presentation), or no longer.
  void Held(bool held);
  // The session is locked (its lock screen shows), or no longer.
  void Locked(bool locked);
  // The desktop's own lock or blank begins, or the machine goes to sleep: our saver goes first.
  void DesktopTakesOver(const std::string& why);
  // The screen-saver interface's SetActive: start the saver now (if nothing locks), or end it.
  void AskedActive(bool active);
  void SaverEnded();

  bool SaverRunning() const { return running_; }
  bool UserIsIdle() const { return idle_; }

 private:
  void StartIfDue(const char* why);
  void End(const std::string& why);

  TSaverControl control_;
  bool idle_ = false;
  bool held_ = false;
  bool locked_ = false;
  bool running_ = false;
  bool ending_ = false;
};

}  // namespace tess
