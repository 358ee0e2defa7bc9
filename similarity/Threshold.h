#pragma once

#include <cstdint>
#include <optional>

namespace quenfold {

// A threshold percentage, or no value (then every score reaches it).
using Threshold = std::optional<double>;

// Returns whether a score reaches the threshold: no value, or score >= threshold exactly.
inline bool ReachesThreshold(double score, const Threshold& threshold) {
    return !threshold.has_value() || score >= *threshold;
}

// Returns the threshold for a whole number of hundredths of a percent: the double nearest
// to the two-decimal number (8001 gives the double nearest to 80.01). The window's editor
// and the command line both make their thresholds here, so they compare alike.
inline double ThresholdFromHundredths(std::int64_t hundredths) {
    return static_cast<double>(hundredths) / 100.0;
}

}  // namespace quenfold
