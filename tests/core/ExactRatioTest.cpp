/*
 * Checks that RatioFromDistance turns a distance d and a longer length maxLen into 1 - d/maxLen
 * with the rounding of 80-bit extended arithmetic. That is, the quotient is rounded to a 64-bit
 * significand before the subtraction. Where long double is that format, results are compared with
 * the hardware exhaustively up to 3000, at random, and at the top of the int32 range. Elsewhere
 * only the monotonic checks and the fixed edge values run.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <random>

#include "similarity/ExactRatio.h"

using quenfold::RatioFromDistance;

namespace {

// On x86-64 Linux long double is the 80-bit extended format, whose arithmetic rounds to a
// 64-bit significand: there the integer arithmetic can be checked against the hardware.
constexpr bool kExtendedLongDouble = LDBL_MANT_DIG == 64;

double HardwareRatio(std::int32_t d, std::int32_t maxLen) {
    // The quotient and the difference are each rounded in extended precision, and only the final
    // cast rounds to double.
    const long double quotient = static_cast<long double>(d) / static_cast<long double>(maxLen);
    const long double difference = 1.0L - quotient;
    return static_cast<double>(difference);
}

TEST(RatioFromDistance, MatchesExtendedHardwareOnEveryDistanceUpTo3000) {
    // The hardware comparison means nothing when long double has another format.
    if (!kExtendedLongDouble) GTEST_SKIP() << "long double is not the 80-bit extended format here";
    for (std::int32_t maxLen = 1; maxLen <= 3000; ++maxLen) {
        for (std::int32_t d = 0; d <= maxLen; ++d) {
            ASSERT_EQ(RatioFromDistance(d, maxLen), HardwareRatio(d, maxLen)) << d << "/" << maxLen;
        }
    }
}

TEST(RatioFromDistance, MatchesExtendedHardwareOnRandomLongTitles) {
    if (!kExtendedLongDouble) GTEST_SKIP() << "long double is not the 80-bit extended format here";
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int32_t> lengths(1, 1000000);
    // Three million pairs from a fixed seed, with lengths up to one million.
    for (int round = 0; round < 3000000; ++round) {
        const std::int32_t maxLen = lengths(rng);
        const std::int32_t d = std::uniform_int_distribution<std::int32_t>(0, maxLen)(rng);
        ASSERT_EQ(RatioFromDistance(d, maxLen), HardwareRatio(d, maxLen)) << d << "/" << maxLen;
    }
}

TEST(RatioFromDistance, MatchesExtendedHardwareAtTheLargestLengths) {
    if (!kExtendedLongDouble) GTEST_SKIP() << "long double is not the 80-bit extended format here";
    const std::int32_t big = INT32_MAX;
    // Distances near both ends and the middle of INT32_MAX, each also halved against a length one
    // shorter.
    const std::int32_t ds[] = {1, 2, 3, big / 3, big / 2, big - 2, big - 1};
    for (std::int32_t d : ds) {
        EXPECT_EQ(RatioFromDistance(d, big), HardwareRatio(d, big)) << d;
        EXPECT_EQ(RatioFromDistance(d / 2, big - 1), HardwareRatio(d / 2, big - 1)) << d;
    }
}

TEST(RatioFromDistance, IsStrictlyDecreasingInTheDistance) {
    for (std::int32_t maxLen : {1, 2, 3, 7, 64, 100, 999, 65536}) {
        // 2.0 starts above any ratio. Each step must drop strictly, even at 65536 where
        // neighbouring ratios differ by 1/65536.
        double previous = 2.0;
        for (std::int32_t d = 0; d <= maxLen; ++d) {
            const double ratio = RatioFromDistance(d, maxLen);
            ASSERT_LT(ratio, previous) << d << "/" << maxLen;
            ASSERT_GE(ratio, 0.0);
            previous = ratio;
        }
    }
}

TEST(RatioFromDistance, ArithmeticAtItsEdges) {
    struct Case {
        std::int32_t d, maxLen;
        double exact, doublesAlone;
    };
    // Example: for 4/5, the double quotient 0.8 is stored slightly high, so plain 1 - 0.8 gives
    // 0.19999999999999996, while the extended steps give 0.2.
    const Case cases[] = {
        {1, 3, 0.6666666666666666, 0.6666666666666667},
        {2, 11, 0.8181818181818182, 0.8181818181818181},
        {4, 5, 0.2, 0.19999999999999996},
        {73, 75, 0.026666666666666665, 0.026666666666666616},
        {1, 5, 0.8, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << "/" << c.maxLen);
        EXPECT_EQ(RatioFromDistance(c.d, c.maxLen), c.exact);
        // The doubles-alone column shows what the extended steps guard against.
        volatile double quotient = static_cast<double>(c.d) / c.maxLen;
        EXPECT_EQ(1.0 - quotient, c.doublesAlone);
    }
    // Distance zero must give exactly 1 and distance maxLen exactly 0.
    EXPECT_EQ(RatioFromDistance(0, 7), 1.0);
    EXPECT_EQ(RatioFromDistance(7, 7), 0.0);
    EXPECT_EQ(RatioFromDistance(0, 1), 1.0);
    EXPECT_EQ(RatioFromDistance(1, 1), 0.0);
}

}  // namespace
