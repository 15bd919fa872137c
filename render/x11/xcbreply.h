#pragma once
// XCB's replies are malloc'ed: owned, they are freed however the function that asked ends.
#include <cstdlib>
#include <memory>

namespace tess {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace tess
