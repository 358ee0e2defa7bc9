#include <gtest/gtest.h>

#include <random>

#include "RandomTitles.h"
#include "similarity/CachedScorer.h"
#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/TitleSignature.h"

using namespace quenfold;
using namespace quenfold::testing;

namespace {

// Checks the scorer prepared for `a` against b: the exact distance, and the cut-off just
// below and at it.
void ExpectAgrees(const CachedScorer& scorer, ScorerWorkspace& workspace, const Title& a, const Title& b) {
    const Title foldedB = FoldAsciiCase(b);
    const std::int32_t expected = EditDistance(FoldAsciiCase(a), foldedB);
    const std::uint64_t signature = TitleSignature(foldedB);
    ASSERT_EQ(scorer.Distance(foldedB, workspace), expected) << "a=" << a.size() << " b=" << b.size();
    ASSERT_EQ(scorer.BoundedDistance(foldedB, signature, expected, workspace), expected);
    ASSERT_GT(scorer.BoundedDistance(foldedB, signature, expected - 1, workspace), expected - 1);
}

TEST(CachedScorer, EveryPairUpToLengthSixOverThreeLetters) {
    std::vector<Title> all{Title{}};
    for (std::size_t begin = 0, length = 1; length <= 6; ++length) {
        const std::size_t end = all.size();
        for (std::size_t k = begin; k < end; ++k) {
            for (char16_t c : {u'a', u'b', u'c'}) all.push_back(all[k] + c);
        }
        begin = end;
    }
    ASSERT_EQ(all.size(), 1093u);
    CachedScorer scorer;
    ScorerWorkspace workspace;
    for (const Title& a : all) {
        scorer.Reset(a);
        for (const Title& b : all) {
            const std::int32_t expected = EditDistance(a, b);
            ASSERT_EQ(scorer.Distance(b, workspace), expected);
            ASSERT_GT(scorer.BoundedDistance(b, TitleSignature(b), expected - 1, workspace), expected - 1);
        }
    }
}

struct RandomCase {
    Alphabet alphabet;
    std::size_t maxLength;
    std::size_t pairs;
};

TEST(CachedScorer, RandomPairsAcrossWordBoundaries) {
    const RandomCase cases[] = {
        {Alphabet::Two, 70, 200000},      {Alphabet::Three, 70, 200000},
        {Alphabet::Four, 140, 60000},     {Alphabet::AsciiWithCase, 70, 150000},
        {Alphabet::Cjk, 70, 150000},      {Alphabet::Surrogates, 70, 100000},
        {Alphabet::Two, 300, 4000},       {Alphabet::Three, 300, 4000},
        {Alphabet::Cjk, 300, 4000},       {Alphabet::AsciiWithCase, 300, 4000},
    };
    std::mt19937_64 rng(20261212);
    CachedScorer scorer;
    ScorerWorkspace workspace;
    for (const RandomCase& c : cases) {
        const std::size_t pairs = Scaled(c.pairs);
        for (std::size_t p = 0; p < pairs; ++p) {
            const Title a = RandomTitle(rng, c.alphabet, rng() % (c.maxLength + 1));
            // Half the pairs are near each other, the other half independent.
            const Title b = rng() % 2 == 0 ? Mutate(rng, a, c.alphabet, static_cast<int>(rng() % 6))
                                           : RandomTitle(rng, c.alphabet, rng() % (c.maxLength + 1));
            scorer.Reset(a);
            ExpectAgrees(scorer, workspace, a, b);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(CachedScorer, LongTitlesWithTheDifferenceBeyondTheFirstWords) {
    // Shared prefixes longer than a word shift the match rows by more than 64 bits.
    std::mt19937_64 rng(7);
    CachedScorer scorer;
    ScorerWorkspace workspace;
    for (std::size_t prefix : {63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (int round = 0; round < 40; ++round) {
            const Title head = RandomTitle(rng, Alphabet::Three, prefix);
            const Title a = head + RandomTitle(rng, Alphabet::Three, rng() % 150);
            const Title b = head + Mutate(rng, a.substr(prefix), Alphabet::Three, 1 + static_cast<int>(rng() % 4));
            scorer.Reset(a);
            ExpectAgrees(scorer, workspace, a, b);
            scorer.Reset(b);
            ExpectAgrees(scorer, workspace, b, a);
        }
    }
}

TEST(DistanceLimit, IsTheLargestDistanceWhoseScoreReachesTheThreshold) {
    const Threshold thresholds[] = {1.0, 29.0, 57.0, 58.0, 80.0, 80.01, 99.0, 0.5, 100.0, Threshold{}};
    for (const Threshold& t : thresholds) {
        for (std::int32_t maxLen = 0; maxLen <= 300; ++maxLen) {
            const std::int32_t kmax = MaxDistanceReaching(t, maxLen);
            for (std::int32_t d = 0; d <= maxLen; ++d) {
                const double score = maxLen == 0 ? 100.0 : ScoreFromRatio(RatioFromDistance(d, maxLen));
                ASSERT_EQ(ReachesThreshold(score, t), d <= kmax) << "d=" << d << " maxLen=" << maxLen;
            }
        }
    }
    // The cases where a whole-percent score lands one unit in the last place low.
    EXPECT_EQ(MaxDistanceReaching(58.0, 50), 20);
    EXPECT_EQ(MaxDistanceReaching(57.0, 100), 42);
    EXPECT_EQ(MaxDistanceReaching(29.0, 100), 70);
    EXPECT_EQ(MaxDistanceReaching(80.0, 5), 1);
    EXPECT_EQ(MaxDistanceReaching(80.01, 5), 0);
}

TEST(DistanceLimit, CacheFollowsTheThreshold) {
    DistanceLimits limits;
    EXPECT_EQ(limits.Get(80.0, 5), 1);
    EXPECT_EQ(limits.Get(80.01, 5), 0);
    EXPECT_EQ(limits.Get(Threshold{}, 5), 5);
    EXPECT_EQ(limits.Get(80.0, 10), 2);
    EXPECT_EQ(limits.Get(80.0, 5), 1);
}

}  // namespace
