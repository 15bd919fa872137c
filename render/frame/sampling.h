#pragma once
// The nearest-pixel rule of stretched blits, which every backend draws by: a destination pixel
// shows the source pixel under its centre.
#include <cstdint>

namespace tess {

// The source offset that destination offset `d` of a `destSize`-long span samples: the source
// pixel under the centre of the destination pixel.
inline int32_t SampleOf(int64_t d, int64_t srcSize, int64_t destSize) {
  return static_cast<int32_t>(((2 * d + 1) * srcSize) / (2 * destSize));
}

// SampleOf for the offsets d, d + 1, d + 2, ... in turn, with one division for all of them.
class TSampler {
 public:
  TSampler(int64_t d, int64_t srcSize, int64_t destSize)
      : denominator_(2 * destSize),
        stepQuotient_(2 * srcSize / denominator_),
        stepRemainder_(2 * srcSize % denominator_),
        quotient_((2 * d + 1) * srcSize / denominator_),
        remainder_((2 * d + 1) * srcSize % denominator_) {}
  int32_t Sample() const { return static_cast<int32_t>(quotient_); }
  void Next() {
    quotient_ += stepQuotient_;
    remainder_ += stepRemainder_;
    if (remainder_ >= denominator_) {
      ++quotient_;
      remainder_ -= denominator_;
    }
  }

 private:
  int64_t denominator_, stepQuotient_, stepRemainder_, quotient_, remainder_;
};

}  // namespace tess
