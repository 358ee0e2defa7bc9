#include "similarity/DistanceLimit.h"

#include <bit>

#include "similarity/ExactRatio.h"

namespace quenfold {

namespace {

constexpr std::int32_t kUnknown = -2;

bool Reaches(std::int32_t d, std::int32_t maxLen, const Threshold& threshold) {
    const double ratio = maxLen == 0 ? 1.0 : RatioFromDistance(d, maxLen);
    return ReachesThreshold(ScoreFromRatio(ratio), threshold);
}

}  // namespace

std::int32_t MaxDistanceReaching(const Threshold& threshold, std::int32_t maxLen) {
    if (!Reaches(0, maxLen, threshold)) return -1;
    // Invariant: d = low reaches the threshold, d = high + 1 does not (or is past maxLen).
    std::int32_t low = 0;
    std::int32_t high = maxLen;
    while (low < high) {
        const std::int32_t mid = low + (high - low + 1) / 2;
        if (Reaches(mid, maxLen, threshold)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

bool DistanceLimits::Same(const Threshold& threshold) const {
    if (threshold.has_value() != threshold_.has_value()) return false;
    return !threshold.has_value() ||
           std::bit_cast<std::uint64_t>(*threshold) == std::bit_cast<std::uint64_t>(*threshold_);
}

std::int32_t DistanceLimits::Get(const Threshold& threshold, std::int32_t maxLen) {
    if (!valid_ || !Same(threshold)) {
        threshold_ = threshold;
        valid_ = true;
        limits_.assign(limits_.size(), kUnknown);
    }
    const auto index = static_cast<std::size_t>(maxLen);
    if (index >= limits_.size()) limits_.resize(index + 1, kUnknown);
    std::int32_t& limit = limits_[index];
    if (limit == kUnknown) limit = MaxDistanceReaching(threshold, maxLen);
    return limit;
}

}  // namespace quenfold
