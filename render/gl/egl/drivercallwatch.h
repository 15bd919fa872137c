#pragma once
// A graphics driver's call that never returns once the display server is gone (Mesa's software
// swap keeps writing to a connection that takes nothing, at 100 % of a core) would leave a saver
// that nothing but SIGKILL ends. A thread looks at the call under way twice a second: one that
// has lasted 2 seconds while the display's connection is broken ends the process with status 1,
// as a broken connection ends it on every other path.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tess {

class TDriverCallWatch {
 public:
  // `broken` is asked from the watch's thread: it must be safe to call there.
  explicit TDriverCallWatch(std::function<bool()> broken,
                            std::chrono::milliseconds limit = std::chrono::seconds(2));
  ~TDriverCallWatch();
  TDriverCallWatch(const TDriverCallWatch&) = delete;
  TDriverCallWatch& operator=(const TDriverCallWatch&) = delete;

  // Marks a driver call under way for as long as it lives.
  class TCall {
   public:
    explicit TCall(TDriverCallWatch& watch);
    ~TCall();
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;

   private:
    TDriverCallWatch& watch_;
  };

 private:
  void Watch();

  std::function<bool()> broken_;
  std::chrono::milliseconds limit_;
  std::atomic<int64_t> since_{0};  // steady-clock nanoseconds of the call under way; 0: none
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tess
