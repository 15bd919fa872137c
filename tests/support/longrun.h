#pragma once
// How many frames a long run takes. Under the sanitizers a tenth: what they look for shows in
// the first thousands of frames, at ten to thirty times the cost a frame, and the ordinary build
// runs the whole length, which is what finds the faults only long runs show.

namespace tess::testing {

constexpr int LongRunFrames(int frames) {
#ifdef TESSARINE_SANITIZED
  return frames / 10;
#else
  return frames;
#endif
}

}  // namespace tess::testing
