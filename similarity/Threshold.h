#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace quenfold {

// A threshold percentage, or no value (then every score reaches it).
using Threshold = std::optional<double>;

// Returns whether a score reaches the threshold: no value, or score >= threshold exactly.
inline bool ReachesThreshold(double score, const Threshold& threshold) {
    return !threshold.has_value() || score >= *threshold;
}

// Returns whether two thresholds are the same, bit for bit (so 0.0 and -0.0 differ, and a NaN
// is the same as itself): a limit or filter made for one serves exactly the other.
inline bool SameThreshold(const Threshold& a, const Threshold& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

// Returns the threshold for a whole number of hundredths of a percent: the double nearest
// to the two-decimal number (8001 gives the double nearest to 80.01). The window's editor
// and the command line both make their thresholds here, so they compare alike.
inline double ThresholdFromHundredths(std::int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

}  // namespace quenfold
