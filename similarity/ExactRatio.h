#pragma once

#include <cstdint>

namespace quenfold {

// Returns 1 - d / maxLen as the pass scores it: the quotient rounded to a 64-bit
// significand, one minus it rounded to a 64-bit significand, that rounded to a double,
// every rounding to nearest with ties to even. Computed with integers, so the result is
// the same on every platform whatever its long double is.
// Precondition: 0 <= d <= maxLen and maxLen >= 1.
double RatioFromDistance(std::int32_t d, std::int32_t maxLen);

// Returns the score of a ratio: ratio x 100 rounded once to a double.
inline double ScoreFromRatio(double ratio) { return ratio * 100.0; }

// Returns the score of two titles at edit distance d whose longer one has maxLen units:
// two empty titles score 100. Precondition: 0 <= d <= maxLen.
inline double ScoreOfDistance(std::int32_t d, std::int32_t maxLen) {
    return ScoreFromRatio(maxLen == 0 ? 1.0 : RatioFromDistance(d, maxLen));
}

}  // namespace quenfold
