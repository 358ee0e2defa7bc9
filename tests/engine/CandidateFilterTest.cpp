/*
 * Checks that a DistanceLimitTable made for a list of lengths, including ones far past 65535,
 * answers each of them with MaxDistanceReaching's limit, for several thresholds including an empty
 * one, and that DistanceLimits returns the same limit when asked twice and at another threshold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "similarity/DistanceLimit.h"

using namespace quenfold;

namespace {

TEST(DistanceLimitTable, HoldsTheLimitOfEveryLengthItWasMadeFor) {
    // Short lengths, and lengths past the plain array, where the table keeps a short list.
    const std::vector<std::int32_t> lengths = {0, 1, 5, 64, 100, 65535, 65536, 70001, 1 << 24};
    for (const Threshold& t : {Threshold{80.0}, Threshold{57.0}, Threshold{1.0}, Threshold{}}) {
        const DistanceLimitTable table(t, lengths);
        for (const std::int32_t length : lengths) {
            ASSERT_EQ(table(length), MaxDistanceReaching(t, length)) << "length " << length;
        }
    }
    DistanceLimits cache;
    EXPECT_EQ(cache.Get(80.0, 1 << 24), MaxDistanceReaching(80.0, 1 << 24));
    EXPECT_EQ(cache.Get(80.0, 1 << 24), MaxDistanceReaching(80.0, 1 << 24));
    EXPECT_EQ(cache.Get(90.0, 1 << 24), MaxDistanceReaching(90.0, 1 << 24));
}

}  // namespace
