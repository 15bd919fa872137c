#include "core/screen.h"

#include <utility>

namespace tess {

namespace {
// Before a display is known, a common desktop size keeps every bound computable.
constexpr ScreenSize kFallbackScreen{1024, 768};

// W and H come from one place for the process, the primary screen's size, which the settings'
// bounds and the primary scene use; the engines of other monitors and windows hand in their own
// sizes instead.
ScreenSizeProvider gProvider;

ScreenSizeProvider& Provider() {
  return gProvider;
}
}  // namespace

ScreenSizeProvider SetScreenSizeProvider(ScreenSizeProvider provider) {
  return std::exchange(Provider(), std::move(provider));
}

ScreenSize CurrentScreenSize() {
  const auto& provider = Provider();
  return provider ? provider() : kFallbackScreen;
}

}  // namespace tess
