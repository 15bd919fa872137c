/*
 * Turns a device pixel ratio, or a desktop dpi taken relative to 96, into a whole-number display
 * scale, unless a forced scale is given.
 */
#include "render/display/displayscale.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {
constexpr double kStandardDpi = 96.0;
}  // namespace

int WholeScale(double devicePixelRatio) {
  // For example, 1.25 gives 1, 1.5 rounds to 2, 2.4 to 2, and 7 is clamped to kMaxScale, 4.
  if (!std::isfinite(devicePixelRatio) || devicePixelRatio < 1.5) return 1;
  return static_cast<int>(std::lround(std::min(devicePixelRatio, double{kMaxScale})));
}

int DisplayScale(double devicePixelRatio, std::optional<int> forced) {
  return forced.value_or(WholeScale(devicePixelRatio));
}

int DisplayScaleForDpi(double dpi, std::optional<int> forced) {
  // A dpi of 0 or below counts as ratio 1; 144 dpi gives ratio 1.5 and so scale 2.
  return DisplayScale(dpi > 0 ? dpi / kStandardDpi : 1.0, forced);
}

}  // namespace tess
