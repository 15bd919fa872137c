#include "render/frame/faults.h"

#include <cstdlib>

namespace tess {

namespace {
TInjectedFaults injected;
}  // namespace

TInjectedFaults& InjectedFaults() {
  return injected;
}

void InjectFaultsFromEnvironment() {
  injected.failSelfCheck = std::getenv("TESSARINE_FAIL_SELF_CHECK") != nullptr;
  if (const char* after = std::getenv("TESSARINE_FAIL_DEVICE_AFTER"))
    injected.loseDeviceAtFrame = std::atol(after);
}

}  // namespace tess
