/*
 * Finds the largest edit distance that still reaches a threshold for a given longer length, and
 * keeps such limits for reuse. MaxDistanceReaching binary-searches the distance.
 * DistanceLimitTable computes a fixed set of lengths up front, using a dense array for short
 * lengths and pairs for the rest. DistanceLimits fills in limits lazily and discards them when the
 * threshold changes.
 */
#include "similarity/DistanceLimit.h"

#include <algorithm>
#include <cassert>

#include "similarity/ExactRatio.h"

namespace quenfold {

namespace {

// Marks a limit not yet computed; it differs from -1, which means not even distance 0 reaches.
constexpr std::int32_t kUnknown = -2;

// Lengths below this are looked up in a plain array; a pass meets few longer ones, each
// compared at a cost that dwarfs a search.
constexpr std::int32_t kDenseLengths = 1 << 16;

bool Reaches(std::int32_t d, std::int32_t maxLen, const Threshold& threshold) {
    return ReachesThreshold(ScoreOfDistance(d, maxLen), threshold);
}

}  // namespace

std::int32_t MaxDistanceReaching(const Threshold& threshold, std::int32_t maxLen) {
    assert(maxLen >= 0);
    if (!Reaches(0, maxLen, threshold)) return -1;
    // Invariant: d = low reaches the threshold, d = high + 1 does not (or is past maxLen).
    std::int32_t low = 0;
    std::int32_t high = maxLen;
    while (low < high) {
        // Rounds up so that `low = mid` always moves: with low 3 and high 4, mid is 4, whereas
        // rounding down would give 3 and loop forever.
        const std::int32_t mid = low + (high - low + 1) / 2;
        if (Reaches(mid, maxLen, threshold)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

DistanceLimitTable::DistanceLimitTable(const Threshold& threshold, std::span<const std::int32_t> lengths) {
    std::int32_t denseEnd = 0;
    for (const std::int32_t length : lengths) {
        // Ends one past the last length in `lengths` below kDenseLengths; lengths at or past it go
        // to far_.
        if (length < kDenseLengths) denseEnd = length + 1;
    }
    dense_.assign(static_cast<std::size_t>(denseEnd), kUnknown);
    for (const std::int32_t length : lengths) {
        const std::int32_t limit = MaxDistanceReaching(threshold, length);
        if (length < denseEnd) {
            dense_[static_cast<std::size_t>(length)] = limit;
        } else {
            far_.emplace_back(length, limit);
        }
    }
}

std::int32_t DistanceLimitTable::Far(std::int32_t maxLen) const {
    // INT32_MIN orders before every entry of the same length, so the search lands on that length's
    // entry if there is one.
    const auto found = std::lower_bound(far_.begin(), far_.end(), std::pair{maxLen, INT32_MIN});
    return found != far_.end() && found->first == maxLen ? found->second : kUnknown;
}

std::int32_t DistanceLimits::Get(const Threshold& threshold, std::int32_t maxLen) {
    if (!valid_ || !SameThreshold(threshold, threshold_)) {
        threshold_ = threshold;
        valid_ = true;
        // Keeps the array's size but forgets every limit of the old threshold.
        limits_.assign(limits_.size(), kUnknown);
        far_.clear();
    }
    if (maxLen >= kDenseLengths) {
        // Long lengths are few, so a linear scan is enough.
        for (const auto& [length, limit] : far_) {
            if (length == maxLen) return limit;
        }
        const std::int32_t limit = MaxDistanceReaching(threshold, maxLen);
        far_.emplace_back(maxLen, limit);
        return limit;
    }
    const auto index = static_cast<std::size_t>(maxLen);
    if (index >= limits_.size()) limits_.resize(index + 1, kUnknown);
    std::int32_t& limit = limits_[index];
    if (limit == kUnknown) limit = MaxDistanceReaching(threshold, maxLen);
    return limit;
}

}  // namespace quenfold
