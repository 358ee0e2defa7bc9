/*
 * Ties MaxDistanceReaching to the scores it stands for: for every threshold in the test sets,
 * including those out of range, and every length up to 300, a distance reaches the threshold
 * exactly when it is at most the returned limit. The remaining tests pin known limits, check that
 * the DistanceLimits cache answers each new threshold and length afresh, and check
 * DistanceLimitTable against the plain function over short and very long lengths.
 */
#include <gtest/gtest.h>

#include <vector>

#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/SimilarityRatio.h"
#include "support/Thresholds.h"

using namespace quenfold;

namespace {

TEST(DistanceLimit, IsTheLargestDistanceWhoseScoreReachesTheThreshold) {
    std::vector<Threshold> thresholds(std::begin(test::kThresholds), std::end(test::kThresholds));
    thresholds.insert(thresholds.end(), std::begin(test::kThresholdsOutOfRange), std::end(test::kThresholdsOutOfRange));
    for (const Threshold& t : thresholds) {
        for (std::int32_t maxLen = 0; maxLen <= 300; ++maxLen) {
            const std::int32_t kmax = MaxDistanceReaching(t, maxLen);
            for (std::int32_t d = 0; d <= maxLen; ++d) {
                // Two empty titles score 100 here, as no ratio is taken when maxLen is 0.
                const double score = maxLen == 0 ? 100.0 : ScoreFromRatio(RatioFromDistance(d, maxLen));
                ASSERT_EQ(ReachesThreshold(score, t), d <= kmax) << "d=" << d << " maxLen=" << maxLen;
            }
        }
    }
    // The cases where a whole-percent score lands one unit in the last place low.
    EXPECT_EQ(MaxDistanceReaching(58.0, 50), 20);
    EXPECT_EQ(MaxDistanceReaching(57.0, 100), 42);
    EXPECT_EQ(MaxDistanceReaching(29.0, 100), 70);
    // One edit in five reaches 80.0 but not 80.01, so the limit drops from 1 to 0.
    EXPECT_EQ(MaxDistanceReaching(80.0, 5), 1);
    EXPECT_EQ(MaxDistanceReaching(80.01, 5), 0);
}

TEST(DistanceLimit, CacheFollowsTheThreshold) {
    DistanceLimits limits;
    EXPECT_EQ(limits.Get(80.0, 5), 1);
    EXPECT_EQ(limits.Get(80.01, 5), 0);
    // With an empty threshold the limit is the length itself, 5 here.
    EXPECT_EQ(limits.Get(Threshold{}, 5), 5);
    EXPECT_EQ(limits.Get(80.0, 10), 2);
    // Asking again for 80.0 at length 5 after the other queries must give 1 again.
    EXPECT_EQ(limits.Get(80.0, 5), 1);
}

TEST(DistanceLimitTable, HoldsTheLimitOfEveryLengthItWasMadeFor) {
    // Short lengths, and lengths past the plain array, where the table keeps a short list.
    const std::vector<std::int32_t> lengths = {0, 1, 5, 64, 100, 65535, 65536, 70001, 1 << 24};
    // Only the in-range thresholds are checked here.
    for (const Threshold& t : test::kThresholds) {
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
