#pragma once

#include <cstdint>
#include <vector>

#include "similarity/Threshold.h"

namespace quenfold {

// Returns the largest distance d in [0, maxLen] whose score
// ScoreFromRatio(RatioFromDistance(d, maxLen)) reaches the threshold (maxLen 0 scores 100),
// or -1 when not even d = 0 reaches it. Found by a binary search on the score function
// itself: for a fixed maxLen the score never grows with d (1 - d / maxLen falls, and each
// rounding to nearest keeps order), so the distances that reach the threshold are exactly
// 0 .. result. Precondition: maxLen >= 0.
std::int32_t MaxDistanceReaching(const Threshold& threshold, std::int32_t maxLen);

// Remembers MaxDistanceReaching for one threshold, per maxLen, filled on demand. Asking
// with another threshold (compared bit for bit) starts afresh.
class DistanceLimits {
public:
    // Returns MaxDistanceReaching(threshold, maxLen).
    std::int32_t Get(const Threshold& threshold, std::int32_t maxLen);

private:
    bool Same(const Threshold& threshold) const;

    bool valid_ = false;
    Threshold threshold_;
    std::vector<std::int32_t> limits_;  // by maxLen; kUnknown where not computed yet
};

}  // namespace quenfold
