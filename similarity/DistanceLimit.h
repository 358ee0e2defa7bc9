#pragma once

#include <cassert>
#include <cstdint>
#include <span>
#include <utility>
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

// MaxDistanceReaching of one threshold for the lengths of a list's titles. The limit of a
// pair is that of the longer title's length, so a pass never asks for another length: the
// table holds those lengths only, however long the longest title is.
class DistanceLimitTable {
public:
    DistanceLimitTable() = default;

    // Computes the limit for each of `lengths` (ascending, without repeats).
    DistanceLimitTable(const Threshold& threshold, std::span<const std::int32_t> lengths);

    // Returns MaxDistanceReaching(threshold, maxLen). Precondition: maxLen is one of the
    // lengths the table was made for.
    std::int32_t operator()(std::int32_t maxLen) const {
        const auto index = static_cast<std::uint32_t>(maxLen);
        const std::int32_t limit = index < dense_.size() ? dense_[index] : Far(maxLen);
        assert(limit >= -1);  // below: a length the table was not made for
        return limit;
    }

private:
    std::int32_t Far(std::int32_t maxLen) const;

    std::vector<std::int32_t> dense_;                         // by length, for the shorter lengths
    std::vector<std::pair<std::int32_t, std::int32_t>> far_;  // (length, limit) beyond, ascending
};

// Remembers MaxDistanceReaching for one threshold, per maxLen, filled on demand. Asking
// with another threshold (compared bit for bit) starts afresh.
class DistanceLimits {
public:
    // Returns MaxDistanceReaching(threshold, maxLen).
    std::int32_t Get(const Threshold& threshold, std::int32_t maxLen);

private:
    bool valid_ = false;
    Threshold threshold_;
    std::vector<std::int32_t> limits_;  // by maxLen for the shorter lengths; kUnknown where not computed yet
    std::vector<std::pair<std::int32_t, std::int32_t>> far_;  // (length, limit) beyond, in no order
};

}  // namespace quenfold
