#pragma once

#include "similarity/Threshold.h"

namespace quenfold::test {

// The thresholds the differential tests run at: the edges of the range (1 and 99), the
// whole percents where an exact score lands one unit in the last place low (29, 57, 58),
// the default (80) and just above it (80.01), and none (every score reaches it).
inline constexpr Threshold kThresholds[] = {1.0, 29.0, 57.0, 58.0, 80.0, 80.01, 99.0, Threshold{}};

// Thresholds outside the range a user can set, which the distance limits still handle.
inline constexpr Threshold kThresholdsOutOfRange[] = {0.5, 100.0};

}  // namespace quenfold::test
