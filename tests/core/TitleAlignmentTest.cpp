#include <gtest/gtest.h>

#include <random>

#include "similarity/SimilarityRatio.h"
#include "similarity/TitleAlignment.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"

using namespace quenfold;
using quenfold::lists::Alphabet;
using quenfold::lists::Mutate;
using quenfold::lists::RandomTitle;
using quenfold::test::Scaled;

namespace {

// Returns success when the spans turn the kept title into the later one (letters A-Z read
// as a-z) with as many edits as the alignment says, each span being what its kind claims.
::testing::AssertionResult IsAlignmentOf(const TitleAlignment& alignment, TitleView kept, TitleView later) {
    const Title a = FoldAsciiCase(kept);
    const Title b = FoldAsciiCase(later);
    std::size_t i = 0;
    std::size_t j = 0;
    for (std::size_t s = 0; s < alignment.spans.size(); ++s) {
        const AlignmentSpan& span = alignment.spans[s];
        const auto fail = [&] {
            return ::testing::AssertionFailure()
                   << "span " << s << " (kind " << static_cast<int>(span.kind) << ", kept " << span.keptBegin << "+"
                   << span.keptLength << ", later " << span.laterBegin << "+" << span.laterLength << ")";
        };
        if (span.keptBegin != i || span.laterBegin != j) return fail() << " leaves a gap";
        if (span.keptLength + span.laterLength == 0) return fail() << " is empty";
        if (i + span.keptLength > a.size() || j + span.laterLength > b.size()) return fail() << " runs past a title";
        if (s > 0 && span.kind != EditKind::Swapped && alignment.spans[s - 1].kind == span.kind) {
            return fail() << " continues the span before it";
        }
        const TitleView x = TitleView(a).substr(i, span.keptLength);
        const TitleView y = TitleView(b).substr(j, span.laterLength);
        switch (span.kind) {
            case EditKind::Same:
                if (x != y) return fail() << " is not equal";
                break;
            case EditKind::Changed:
                if (x.size() != y.size()) return fail() << " changes unequal lengths";
                for (std::size_t t = 0; t < x.size(); ++t) {
                    if (x[t] == y[t]) return fail() << " changes a unit into itself";
                }
                break;
            case EditKind::Deleted:
                if (!y.empty()) return fail() << " deletes from the later title";
                break;
            case EditKind::Inserted:
                if (!x.empty()) return fail() << " inserts into the kept title";
                break;
            case EditKind::Swapped:
                if (x.size() != y.size() || x.size() < 2) return fail() << " swaps no pair";
                if (x[0] == y[0]) return fail() << " starts with equal units";
                for (std::size_t t = 1; t < x.size(); ++t) {
                    if (x[t] != y[t - 1] || x[t - 1] != y[t]) return fail() << " is no chain of swaps at " << t;
                }
                break;
        }
        i += span.keptLength;
        j += span.laterLength;
    }
    if (i != a.size() || j != b.size()) return ::testing::AssertionFailure() << "the spans do not cover the titles";
    if (alignment.distance != AlignmentCost(alignment.spans)) {
        return ::testing::AssertionFailure()
               << "distance " << alignment.distance << " but the spans cost " << AlignmentCost(alignment.spans);
    }
    return ::testing::AssertionSuccess();
}

// Checks that the alignment, found with a whole table and by halving at every size, is
// valid and costs exactly the reference distance of the folded titles.
void ExpectExactAlignment(TitleView kept, TitleView later) {
    const std::int32_t reference = EditDistance(FoldAsciiCase(kept), FoldAsciiCase(later));
    for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{1}, std::size_t{7}}) {
        const TitleAlignment alignment = AlignTitles(kept, later, limit);
        ASSERT_TRUE(IsAlignmentOf(alignment, kept, later)) << "table cell limit " << limit;
        ASSERT_EQ(alignment.distance, reference) << "table cell limit " << limit;
    }
}

// Shows an alignment compactly: same units as they stand in the kept title, [x>y] changed,
// [-x] deleted, [+y] inserted, [xy~yx] swapped.
std::u16string Marked(const TitleAlignment& alignment, TitleView kept, TitleView later) {
    std::u16string out;
    const auto bracket = [&out](std::u16string_view open, TitleView x, std::u16string_view mid, TitleView y) {
        out.append(open).append(x).append(mid).append(y).append(u"]");
    };
    for (const AlignmentSpan& span : alignment.spans) {
        const TitleView x = kept.substr(span.keptBegin, span.keptLength);
        const TitleView y = later.substr(span.laterBegin, span.laterLength);
        switch (span.kind) {
            case EditKind::Same: out.append(x); break;
            case EditKind::Changed: bracket(u"[", x, u">", y); break;
            case EditKind::Deleted: bracket(u"[-", x, u"", {}); break;
            case EditKind::Inserted: bracket(u"[+", {}, u"", y); break;
            case EditKind::Swapped: bracket(u"[", x, u"~", y); break;
        }
    }
    return out;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u" + std::to_string(static_cast<unsigned>(unit));
        }
    }
    return out;
}

TEST(TitleAlignment, MarksTheEditsOfKnownPairs) {
    struct Case {
        std::u16string kept;
        std::u16string later;
        std::u16string marked;
        std::int32_t distance;
    };
    const Case cases[] = {
        {u"", u"", u"", 0},
        {u"", u"abc", u"[+abc]", 3},
        {u"abc", u"", u"[-abc]", 3},
        {u"abcde", u"abcdx", u"abcd[e>x]", 1},
        {u"abXcd", u"abcd", u"ab[-X]cd", 1},
        {u"abcd", u"abXYcd", u"ab[+XY]cd", 2},
        {u"ab", u"ba", u"[ab~ba]", 1},
        {u"xaby", u"xbay", u"x[ab~ba]y", 1},
        // A chain of overlapping swaps is one edit; two separate swaps are two.
        {u"aba", u"bab", u"[aba~bab]", 1},
        {u"abababab", u"babababa", u"[abababab~babababa]", 1},
        {u"abcd", u"badc", u"[ab~ba][cd~dc]", 2},
        // The table reaches a swap here right after an insertion: shown as the match it is.
        {u"ab", u"baba", u"[+b]ab[+a]", 2},
        // No edit inside a swapped pair.
        {u"ca", u"abc", u"[+a][ca>bc]", 3},
        {u"Hello World", u"hello world", u"Hello World", 0},
        {u"Hello World", u"hello wrold", u"Hello W[or~ro]ld", 1},
        {u"北京欢迎你", u"北京欢迎您", u"北京欢迎[你>您]", 1},
        {u"今天天气很好", u"今天气天很好", u"今天[天气~气天]很好", 1},
        // The shared high surrogate is a common prefix.
        {u"\U0001F600", u"\U0001F603", u"\xD83D[\xDE00>\xDE03]", 1},
    };
    for (const Case& c : cases) {
        const TitleAlignment alignment = AlignTitles(c.kept, c.later);
        EXPECT_EQ(Utf8(Marked(alignment, c.kept, c.later)), Utf8(c.marked)) << Utf8(c.kept) << " / " << Utf8(c.later);
        EXPECT_EQ(alignment.distance, c.distance) << Utf8(c.kept) << " / " << Utf8(c.later);
        EXPECT_TRUE(IsAlignmentOf(alignment, c.kept, c.later)) << Utf8(c.kept) << " / " << Utf8(c.later);
    }
}

// Every pair of titles over {a, b} up to 6 units and over {a, b, C, c} up to 4 (C and c are
// the same after folding): swap chains, repeated units and swaps next to gaps in every
// arrangement.
TEST(TitleAlignment, CostsTheReferenceDistanceOnEverySmallPair) {
    const auto allTitles = [](std::u16string_view alphabet, std::size_t maxLength) {
        std::vector<Title> titles{Title()};
        for (std::size_t from = 0; titles.back().size() < maxLength;) {
            const std::size_t to = titles.size();
            for (std::size_t t = from; t < to; ++t) {
                for (const char16_t unit : alphabet) titles.push_back(titles[t] + unit);
            }
            from = to;
        }
        return titles;
    };
    for (const auto& titles : {allTitles(u"ab", 6), allTitles(u"abCc", 4)}) {
        for (const Title& kept : titles) {
            for (const Title& later : titles) {
                ASSERT_NO_FATAL_FAILURE(ExpectExactAlignment(kept, later)) << Utf8(kept) << " / " << Utf8(later);
            }
        }
    }
}

TEST(TitleAlignment, CostsTheReferenceDistanceOnRandomPairs) {
    std::mt19937_64 rng(20240612);
    const Alphabet alphabets[] = {Alphabet::Two, Alphabet::Three, Alphabet::AsciiWithCase, Alphabet::Cjk,
                                  Alphabet::Surrogates};
    const std::size_t rounds = Scaled(4000);
    for (std::size_t round = 0; round < rounds; ++round) {
        const Alphabet alphabet = alphabets[round % std::size(alphabets)];
        const Title kept = RandomTitle(rng, alphabet, rng() % 40);
        // Half the pairs are near each other, as the pairs a pass removes are.
        const Title later = round % 2 == 0 ? Mutate(rng, kept, alphabet, static_cast<int>(rng() % 8))
                                           : RandomTitle(rng, alphabet, rng() % 40);
        ASSERT_NO_FATAL_FAILURE(ExpectExactAlignment(kept, later)) << Utf8(kept) << " / " << Utf8(later);
    }
}

TEST(TitleAlignment, LongTitlesCostTheReferenceDistance) {
    std::mt19937_64 rng(7);
    for (const Alphabet alphabet : {Alphabet::Two, Alphabet::Cjk}) {
        // 2,500 x 2,500 units is past the whole table's limit, so the titles are halved.
        const Title kept = RandomTitle(rng, alphabet, 2500);
        const Title later = Mutate(rng, kept, alphabet, 300);
        const TitleAlignment alignment = AlignTitles(kept, later);
        EXPECT_TRUE(IsAlignmentOf(alignment, kept, later));
        EXPECT_EQ(alignment.distance, EditDistance(FoldAsciiCase(kept), FoldAsciiCase(later)));
    }
    // A title against one far longer: the halving never needs a table of their product.
    const Title shortTitle = u"abcab";
    const Title longTitle = RandomTitle(rng, Alphabet::Three, 200000);
    const TitleAlignment alignment = AlignTitles(shortTitle, longTitle);
    EXPECT_TRUE(IsAlignmentOf(alignment, shortTitle, longTitle));
    EXPECT_EQ(alignment.distance, EditDistance(shortTitle, longTitle));
}

}  // namespace
