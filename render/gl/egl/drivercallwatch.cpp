/*
 * A TCall stamps since_ for the span of a driver call; a thread started in the constructor looks
 * every 500 ms and ends the process once a call outlasts limit_ while broken_ reports true. The
 * destructor raises stopping_ under the mutex, then wakes and joins that thread.
 */
#include "render/gl/egl/drivercallwatch.h"

#include <unistd.h>

#include <cstdio>

namespace tess {

namespace {

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr std::chrono::milliseconds kLookEvery{500};

}  // namespace

// thread_ is declared last, so Watch starts only once every other member is set.
TDriverCallWatch::TDriverCallWatch(std::function<bool()> broken, std::chrono::milliseconds limit)
    : broken_(std::move(broken)), limit_(limit), thread_([this] { Watch(); }) {}

TDriverCallWatch::~TDriverCallWatch() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

TDriverCallWatch::TCall::TCall(TDriverCallWatch& watch) : watch_(watch) {
  watch_.since_.store(Now(), std::memory_order_relaxed);
}

TDriverCallWatch::TCall::~TCall() {
  watch_.since_.store(0, std::memory_order_relaxed);
}

void TDriverCallWatch::Watch() {
  std::unique_lock lock(mutex_);
  // wait_for returns true only once stopping_ is set, which ends the loop.
  while (!wake_.wait_for(lock, kLookEvery, [this] { return stopping_; })) {
    const int64_t since = since_.load(std::memory_order_relaxed);
    if (since == 0 || Now() - since < std::chrono::nanoseconds(limit_).count()) continue;
    if (!broken_()) continue;  // a slow call, not a stuck one
    std::fputs("tessarine: the connection to the X display broke\n", stderr);
    std::fflush(stderr);
    ::_exit(1);  // the main thread is inside the driver: nothing can be cleaned up
  }
}

}  // namespace tess
