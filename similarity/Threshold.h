#pragma once

#include <optional>

namespace quenfold {

// A threshold percentage, or no value (then every score reaches it).
using Threshold = std::optional<double>;

// Returns whether a score reaches the threshold: no value, or score >= threshold exactly.
inline bool ReachesThreshold(double score, const Threshold& threshold) {
    return !threshold.has_value() || score >= *threshold;
}

}  // namespace quenfold
