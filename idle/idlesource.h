#pragma once
// Where the idle watcher learns that the user is idle: the desktop's own idle monitor, the
// Wayland compositor's idle notifications or the X server's idle time. Each tells, from the event
// loop, when the user has given no input for the time asked, and when input comes after that.
#include <functional>
#include <string>

namespace tess {

class IIdleSource {
 public:
  virtual ~IIdleSource() = default;
  // What the statistics and the messages call it ("the X server's MIT-SCREEN-SAVER").
  virtual std::string Name() const = 0;

  std::function<void()> OnIdle;
  std::function<void()> OnActive;
  // The source is gone (its display or bus closed): the session is over.
  std::function<void(const std::string& why)> OnLost;
};

}  // namespace tess
