/*
 * Holds the one process-wide fault set that tests and start-up write and drawing code reads.
 */
#include "render/frame/faults.h"

namespace tess {

namespace {
TInjectedFaults injected;
}  // namespace

TInjectedFaults& InjectedFaults() {
  return injected;
}

}  // namespace tess
