#include <gtest/gtest.h>

#include <random>
#include <string>

#include "similarity/GreedyScript.h"
#include "similarity/SimilarityRatio.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"

using namespace quenfold;
using namespace quenfold::lists;
using quenfold::test::Scaled;

TEST(GreedyScript, SingleEditsCostOneAndLimitsHold) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        std::int32_t limit;
        std::int32_t expected;  // -1: above the limit
    };
    const Case cases[] = {
        {u"", u"", 0, 0},
        {u"abc", u"", 5, 3},
        {u"", u"abc", 5, 3},
        {u"abc", u"", 2, -1},
        {u"the quick brown fox jumps", u"the quick brown fox jumps", 0, 0},
        {u"the quick brown fox jumps", u"the quick brawn fox jumps", 3, 1},   // substitution
        {u"the quick brown fox jumps", u"the quick bown fox jumps", 3, 1},    // deletion
        {u"the quick brown fox jumps", u"the quick broown fox jumps", 3, 1},  // insertion
        {u"the quick brown fox jumps", u"the quick borwn fox jumps", 3, 1},   // swap
        {u"the quick brown fox jumps", u"the quick brown fox jumpsx", 3, 1},  // at the end
        {u"the quick brown fox jumps", u"xthe quick brown fox jumps", 3, 1},  // at the start
        {u"the quick brown fox jumps", u"the quick borwn fox jupms", 1, -1},  // two edits, limit one
    };
    for (const Case& c : cases) {
        const std::int32_t cost = GreedyScriptCost(c.a, c.b, c.limit);
        const std::string label = "case " + std::to_string(&c - cases);
        if (c.expected < 0) {
            EXPECT_GT(cost, c.limit) << label;
        } else {
            EXPECT_EQ(cost, c.expected) << label;
        }
    }
}

TEST(GreedyScript, NeverBelowTheDistanceAndFindsNearTitles) {
    // Whatever the titles, a cost within the limit is the cost of a real script, so never
    // below the distance; on long titles a few edits apart the script is found, and costs
    // at most a few edits more than were made.
    std::mt19937_64 rng(42);
    const Alphabet alphabets[] = {Alphabet::Two, Alphabet::Four, Alphabet::AsciiWithCase, Alphabet::Cjk};
    std::size_t found = 0;
    std::size_t near = 0;
    for (std::size_t round = 0; round < Scaled(600, 4); ++round) {
        const Alphabet alphabet = alphabets[round % 4];
        const Title a = RandomTitle(rng, alphabet, 1 + rng() % 400);
        const int edits = static_cast<int>(rng() % 12);
        const bool related = rng() % 4 != 0;
        const Title b = related ? Mutate(rng, a, alphabet, edits) : RandomTitle(rng, alphabet, rng() % 400);
        const std::int32_t distance = EditDistance(a, b);
        const auto limit = static_cast<std::int32_t>(rng() % 200);
        const std::int32_t cost = GreedyScriptCost(a, b, limit);
        if (cost <= limit) {
            ASSERT_GE(cost, distance) << "round " << round;
        }
        if (related && a.size() >= 200 && alphabet != Alphabet::Two && alphabet != Alphabet::Four &&
            limit >= 3 * edits) {
            ++near;
            if (cost <= 3 * edits) ++found;
        }
    }
    ASSERT_GT(near, 20u);
    EXPECT_GE(found * 10, near * 9) << found << " of " << near;
}
