#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

#include "similarity/FoldedTitles.h"
#include "similarity/PairCounts.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/VectorUnits.h"
#include "similarity/WorkTeam.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"

using namespace quenfold;
using namespace quenfold::lists;

namespace {

// Returns whether the bigram bound proves EditDistance(kept, later) above kmax.
bool BigramsExceed(const Title& kept, const Title& later, std::int32_t kmax) {
    const TitleList titles = {kept, later};
    const FoldedTitles folded(titles);
    WorkTeam team(1);
    const PairTokens tokens(folded, team);
    PairCounts counts;
    counts.Reset(folded[0]);
    return counts.Exceeds(tokens.Of(1), kmax);
}

// Returns the distance the pass compares: of the titles with ASCII case folded.
std::int32_t FoldedDistance(const Title& a, const Title& b) { return EditDistance(FoldAsciiCase(a), FoldAsciiCase(b)); }

// Expects the bound never to prove a pair too far at its own distance, in either order.
void ExpectSound(const Title& a, const Title& b) {
    const std::int32_t d = FoldedDistance(a, b);
    EXPECT_FALSE(BigramsExceed(a, b, d)) << "distance " << d;
    EXPECT_FALSE(BigramsExceed(b, a, d)) << "distance " << d;
}

TEST(PairCounts, TightWhereOneStepLeavesThreeBigramsUnshared) {
    // Each pair is `distance` apart and shares so few bigrams that one less is proven too
    // far: a swap, a swap chain and a substitution each leave up to three bigrams of a title
    // unshared, so a bound that counted two per step would call these pairs too far at their
    // own distance, and one that counted four would prove nothing here.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        std::int32_t distance;
    };
    const Case cases[] = {
        {u"xaby", u"xbay", 1},          // a swap: xa ab by against xb ba ay
        {u"xababy", u"xbabay", 1},      // a swap chain over an alternating run of odd length
        {u"pxaby", u"pxbay", 1},        //
        {u"xabyzcdw", u"xbayzdcw", 2},  // two swaps
        {u"qrst", u"qust", 1},          // a substitution: rs and qr gone, one step
        {u"AbCd", u"bacd", 1},          // ASCII case folds before the bigrams are taken
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        ASSERT_EQ(FoldedDistance(c.a, c.b), c.distance);
        EXPECT_FALSE(BigramsExceed(c.a, c.b, c.distance));
        EXPECT_FALSE(BigramsExceed(c.b, c.a, c.distance));
        EXPECT_TRUE(BigramsExceed(c.a, c.b, c.distance - 1));
        EXPECT_TRUE(BigramsExceed(c.b, c.a, c.distance - 1));
    }
    EXPECT_TRUE(BigramsExceed(u"the quick brown fox", u"a lazy dog sleeps on", 5));
}

TEST(PairCounts, NeverProvesAPairTooFarAtItsDistance) {
    // Alternating runs and their swap chains, repeats past the 15 tokens a bucket tells
    // apart, empty and one-unit titles, and random edits over small alphabets.
    const Title fixed[][2] = {
        {u"", u""},
        {u"", u"a"},
        {u"a", u"b"},
        {u"ab", u"ba"},
        {u"abababababab", u"babababababa"},
        {u"xabababababy", u"xbababababay"},
        {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"aaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb"},
        {u"abababababababababababababababababab", u"bababababababababab"},
    };
    for (const auto& pair : fixed) ExpectSound(pair[0], pair[1]);

    std::mt19937_64 rng(47);
    const Alphabet alphabets[] = {Alphabet::Two, Alphabet::Three, Alphabet::AsciiWithCase, Alphabet::Cjk};
    const std::size_t rounds = quenfold::test::Scaled(400, 100);
    for (std::size_t round = 0; round < rounds; ++round) {
        const Alphabet alphabet = alphabets[round % std::size(alphabets)];
        const Title a = RandomTitle(rng, alphabet, 1 + static_cast<std::size_t>(rng() % 60));
        const Title b = Mutate(rng, a, alphabet, 1 + static_cast<int>(rng() % 8));
        ExpectSound(a, b);
        if (HasFailure()) return;
    }
}

// Every vector path counts exactly the tokens whose bucket holds at least r bigrams of the
// kept title: counts at, below and above r, buckets up to the last (read past by the
// gathers), and every length up to a few steps, so that each path's tail is met.
TEST(PairCounts, EveryVectorPathCountsTheSharedTokensExactly) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> counts(PairTokens::kBuckets + 3, 0);
    for (std::size_t b = 0; b < PairTokens::kBuckets; ++b) {
        const unsigned pick = rng() % 8;
        counts[b] = static_cast<std::uint8_t>(pick < 4 ? 0 : pick < 7 ? 1 + rng() % 16 : 255);
    }
    for (std::size_t size = 0; size <= 70; ++size) {
        std::vector<std::uint16_t> tokens(size);
        for (std::uint16_t& token : tokens) {
            const std::uint32_t bucket =
                rng() % 4 == 0 ? PairTokens::kBuckets - 1 - rng() % 2 : rng() % PairTokens::kBuckets;
            token = static_cast<std::uint16_t>(bucket << 4 | (1 + rng() % 15));
        }
        std::int64_t expected = 0;
        for (const std::uint16_t token : tokens) expected += counts[token >> 4] >= (token & 15) ? 1 : 0;
        for (const VectorUnits units : {VectorUnits::None, VectorUnits::Avx2, VectorUnits::Avx512}) {
            ASSERT_EQ(PairCounts::SharedTokens(units, counts, tokens), expected)
                << "units " << static_cast<int>(units) << ", size " << size;
        }
    }
}

}  // namespace
