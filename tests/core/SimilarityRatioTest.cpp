/*
 * Tests EditDistance, FoldAsciiCase and SimilarityRatio. Every table row fits ratio = 1 − distance
 * / longer length in UTF-16 units, and a swap of adjacent units costs one edit. For example,
 * saturday against sunday gives 1 − 3/8 = 0.625, and a supplementary character counts as two
 * units. Distances are checked in both argument orders, and random pairs check the distance's
 * length bounds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "similarity/ExactRatio.h"
#include "similarity/SimilarityRatio.h"

using namespace quenfold;

namespace {

// One row holds the pair, whether ASCII letters are folded before comparing, and the expected
// distance and ratio.
struct PairCase {
    std::u16string a;
    std::u16string b;
    bool ignoreCase;
    std::int32_t distance;  // of the titles as compared (folded when ignoreCase)
    double ratio;
};

// The nearest doubles to the exact values, written out so that no arithmetic of the test
// itself decides the last bit.
constexpr double kTwoThirds = 0.66666666666666663;      // nearest to 2/3
constexpr double kNineElevenths = 0.81818181818181823;  // nearest to 9/11

// The pair ca against abc costs 3, not 2, because no edit is made inside a swapped pair.
TEST(SimilarityRatio, PairsTable) {
    const PairCase cases[] = {
        {u"", u"", true, 0, 1.0},
        {u"", u"abc", true, 3, 0.0},
        {u"abc", u"abc", true, 0, 1.0},
        {u"abc", u"abd", true, 1, kTwoThirds},
        {u"abc", u"abcd", true, 1, 0.75},
        {u"abXcd", u"abcd", true, 1, 0.8},
        {u"abcd", u"abXYcd", true, 2, kTwoThirds},
        {u"ab", u"ba", true, 1, 0.5},
        {u"xaby", u"xbay", true, 1, 0.75},
        {u"aba", u"bab", true, 1, kTwoThirds},
        {u"abababab", u"babababa", true, 1, 0.875},
        {u"abcd", u"badc", true, 2, 0.5},
        {u"ca", u"abc", true, 3, 0.0},
        {u"saturday", u"sunday", true, 3, 0.625},
        {u"Hello World", u"hello world", true, 0, 1.0},
        {u"Hello World", u"hello world", false, 2, kNineElevenths},
        {u"ABC", u"abc", false, 3, 0.0},
        {u"\u00C0BC", u"\u00E0bc", true, 1, kTwoThirds},
        {u"\uFF21\uFF22\uFF23", u"\uFF41\uFF42\uFF43", true, 3, 0.0},
        {u"北京欢迎你", u"北京欢迎您", true, 1, 0.8},
        {u"今天天气很好", u"今天天气不错", true, 2, kTwoThirds},
        {u"\U00020BB7野家", u"吉野家", true, 2, 0.5},
        {u"\U0001F600", u"\U0001F603", true, 1, 0.5},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pair of lengths " << c.a.size() << ", " << c.b.size());
        const std::u16string a = c.ignoreCase ? FoldAsciiCase(c.a) : c.a;
        const std::u16string b = c.ignoreCase ? FoldAsciiCase(c.b) : c.b;
        // For the both-empty pair EditDistance is not called; only its ratio, 1.0, is checked.
        if (!a.empty() || !b.empty()) {
            EXPECT_EQ(EditDistance(a, b), c.distance);
            EXPECT_EQ(EditDistance(b, a), c.distance);
        }
        // EXPECT_EQ on doubles means the ratio must be the very nearest double. For example, Hello
        // World compared unfolded gives 1 − 2/11, which must equal 9/11.
        EXPECT_EQ(SimilarityRatio(c.a, c.b, c.ignoreCase), c.ratio);
        EXPECT_EQ(SimilarityRatio(c.b, c.a, c.ignoreCase), c.ratio);
    }
}

// A chain of overlapping swaps such as abab/baba is one edit. A common prefix and suffix can
// surround a swap, as in xabcy/xacby.
TEST(SimilarityRatio, SwapsAndEditsAtTheEdges) {
    const std::tuple<std::u16string, std::u16string, std::int32_t> cases[] = {
        {u"abc", u"", 3},           {u"a", u"b", 1},        {u"abcdef", u"abcdef", 0},
        {u"ab", u"ab", 0},          {u"abcabc", u"abc", 3},  // one inserted run: no row needed
        {u"xabcy", u"xacby", 1},                             // swap inside a common prefix and suffix
        {u"abab", u"baba", 1},                               // a chain of overlapping swaps
        {u"abcd", u"acbd", 1},      {u"ab", u"bca", 3},      // no edit inside a swapped pair
        {u"kitten", u"sitting", 3}, {u"aab", u"aba", 1},     // a swap right after the dropped prefix
    };
    for (const auto& [a, b, d] : cases) {
        EXPECT_EQ(EditDistance(a, b), d) << "lengths " << a.size() << ", " << b.size();
        EXPECT_EQ(EditDistance(b, a), d) << "lengths " << b.size() << ", " << a.size();
    }
}

// The characters just outside the ASCII letter ranges stay as they are. So do the Latin-1, Greek,
// Cyrillic and full-width letters, and a lone surrogate.
TEST(SimilarityRatio, FoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(FoldAsciiCase(u"AZaz@[`{09"), u"azaz@[`{09");
    std::u16string others = u"\u00C0\u0391\u0410\uFF21";
    others += char16_t{0xD842};  // a lone surrogate half
    EXPECT_EQ(FoldAsciiCase(others), others);
    EXPECT_EQ(SimilarityRatio(u"QUENFOLD Title", u"quenfold title", true), 1.0);
    // Greek capitals are not folded, so two differing units give 1 − 2/2 = 0.
    EXPECT_EQ(SimilarityRatio(u"\u0391\u0392", u"\u03B1\u03B2", true), 0.0);
}

// On random pairs the distance must be symmetric and lie between the length difference and the
// longer length. It must also be zero exactly when the titles are equal.
TEST(SimilarityRatio, DistanceStaysWithinLengthBoundsOnRandomPairs) {
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> len(0, 12);
    std::uniform_int_distribution<int> unit(0, 2);
    for (int round = 0; round < 20000; ++round) {
        std::u16string a(len(rng), u'a');
        std::u16string b(len(rng), u'a');
        for (char16_t& c : a) c = static_cast<char16_t>(u'a' + unit(rng));
        for (char16_t& c : b) c = static_cast<char16_t>(u'a' + unit(rng));
        const std::int32_t d = EditDistance(a, b);
        const auto lo = static_cast<std::int32_t>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
        const auto hi = static_cast<std::int32_t>(std::max(a.size(), b.size()));
        ASSERT_EQ(EditDistance(b, a), d);
        ASSERT_GE(d, lo);
        ASSERT_LE(d, hi);
        ASSERT_EQ(d == 0, a == b);
    }
}

}  // namespace
