#include <gtest/gtest.h>

#include <random>

#include "similarity/CachedScorer.h"
#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/PatternTable.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/TitleSketch.h"
#include "similarity/VectorUnits.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"

using namespace quenfold;
using namespace quenfold::lists;
using quenfold::test::Scaled;

namespace {

// Checks the scorer prepared for `a` against b: the exact distance, and the cut-off just
// below and at it.
void ExpectAgrees(const CachedScorer& scorer, ScorerWorkspace& workspace, const Title& a, const Title& b) {
    const Title foldedB = FoldAsciiCase(b);
    const std::int32_t expected = EditDistance(FoldAsciiCase(a), foldedB);
    const TitleSketch sketch = SketchOf(foldedB);
    ASSERT_EQ(scorer.Distance(foldedB, workspace), expected) << "a=" << a.size() << " b=" << b.size();
    ASSERT_EQ(scorer.BoundedDistance(foldedB, sketch, expected, workspace), expected);
    ASSERT_GT(scorer.BoundedDistance(foldedB, sketch, expected - 1, workspace), expected - 1);
}

// The same comparisons on a scorer holding its match words dense and on one holding them per
// block, at limits around the distance and far from it.
class BothLayouts {
public:
    void Reset(const Title& a) {
        dense_.Reset(FoldAsciiCase(a));
        byBlock_.Reset(FoldAsciiCase(a));
        a_ = a;
    }

    void ExpectAgreesAtEveryLimit(const Title& b) {
        const Title foldedB = FoldAsciiCase(b);
        const std::int32_t expected = EditDistance(FoldAsciiCase(a_), foldedB);
        const TitleSketch sketch = SketchOf(foldedB);
        const auto maxLen = static_cast<std::int32_t>(std::max(a_.size(), b.size()));
        const std::int32_t limits[] = {-1,
                                       0,
                                       1,
                                       expected - 2,
                                       expected - 1,
                                       expected,
                                       expected + 1,
                                       expected / 2,
                                       (expected + maxLen) / 2,
                                       maxLen,
                                       maxLen + 7};
        for (const CachedScorer* scorer : {&dense_, &byBlock_}) {
            const char* layout = scorer == &dense_ ? "dense" : "by block";
            ASSERT_EQ(scorer->Distance(foldedB, workspace_), expected)
                << layout << " a=" << a_.size() << " b=" << b.size();
            for (const std::int32_t kmax : limits) {
                if (kmax < 0) continue;
                const std::int32_t d = scorer->BoundedDistance(foldedB, sketch, kmax, workspace_);
                if (expected <= kmax) {
                    ASSERT_EQ(d, expected) << layout << " kmax=" << kmax << " a=" << a_.size() << " b=" << b.size();
                } else {
                    ASSERT_GT(d, kmax) << layout << " kmax=" << kmax << " d=" << expected << " a=" << a_.size()
                                       << " b=" << b.size();
                }
            }
        }
    }

private:
    CachedScorer dense_;
    CachedScorer byBlock_{PatternTable::Allowance{0, 0}};
    ScorerWorkspace workspace_;
    Title a_;
};

// Returns the vector units to compare with: none, and each wider set this processor has.
std::vector<VectorUnits> UnitsToTry() {
    std::vector<VectorUnits> units{VectorUnits::None};
    for (const VectorUnits wider : {VectorUnits::Avx2, VectorUnits::Avx512}) {
        if (AvailableVectorUnits(wider) == wider) units.push_back(wider);
    }
    return units;
}

// Returns the distance of `a` to each of the later titles.
std::vector<std::int32_t> DistancesTo(const Title& a, const std::vector<Title>& laters) {
    std::vector<std::int32_t> distances;
    for (const Title& b : laters) distances.push_back(EditDistance(a, b));
    return distances;
}

// Expects one batch of the later titles (folded), compared with each of `units`, to give each
// title's distance where it is within its limit and more than its limit otherwise.
void ExpectBatchAgrees(const CachedScorer& scorer, const std::vector<VectorUnits>& units,
                       const std::vector<Title>& laters, const std::vector<std::int32_t>& limits,
                       const std::vector<std::int32_t>& distances) {
    std::vector<TitleSketch> sketches;
    for (const Title& b : laters) sketches.push_back(SketchOf(b));
    for (const VectorUnits unit : units) {
        ScorerWorkspace workspace(unit);
        std::vector<LaterComparison> batch;
        for (std::size_t k = 0; k < laters.size(); ++k) batch.push_back({laters[k], &sketches[k], limits[k], -7});
        scorer.BoundedDistances(batch, workspace);
        for (std::size_t k = 0; k < laters.size(); ++k) {
            if (distances[k] <= limits[k]) {
                ASSERT_EQ(batch[k].distance, distances[k])
                    << "units " << static_cast<int>(unit) << " kmax=" << limits[k] << " later " << k;
            } else {
                ASSERT_GT(batch[k].distance, limits[k])
                    << "units " << static_cast<int>(unit) << " d=" << distances[k] << " later " << k;
            }
        }
    }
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
        scorer.Reset(FoldAsciiCase(a));
        for (const Title& b : all) {
            const std::int32_t expected = EditDistance(a, b);
            ASSERT_EQ(scorer.Distance(b, workspace), expected);
            ASSERT_GT(scorer.BoundedDistance(b, SketchOf(b), expected - 1, workspace), expected - 1);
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
        {Alphabet::Two, 70, 200000},  {Alphabet::Three, 70, 200000},
        {Alphabet::Four, 140, 60000}, {Alphabet::AsciiWithCase, 70, 150000},
        {Alphabet::Cjk, 70, 150000},  {Alphabet::Surrogates, 70, 100000},
        {Alphabet::Two, 300, 4000},   {Alphabet::Three, 300, 4000},
        {Alphabet::Cjk, 300, 4000},   {Alphabet::AsciiWithCase, 300, 4000},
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
            scorer.Reset(FoldAsciiCase(a));
            ExpectAgrees(scorer, workspace, a, b);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(CachedScorer, LongTitlesWithTheDifferenceBeyondTheFirstWords) {
    // Shared prefixes shift the match words by their length: by whole words (64, 128) or not.
    std::mt19937_64 rng(7);
    BothLayouts scorers;
    for (std::size_t prefix : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (int round = 0; round < 30; ++round) {
            const Title head = RandomTitle(rng, Alphabet::Three, prefix);
            const Title a = head + RandomTitle(rng, Alphabet::Three, rng() % 400);
            const Title b = head + Mutate(rng, a.substr(prefix), Alphabet::Three, 1 + static_cast<int>(rng() % 12));
            scorers.Reset(a);
            scorers.ExpectAgreesAtEveryLimit(b);
            scorers.Reset(b);
            scorers.ExpectAgreesAtEveryLimit(a);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

struct LengthCase {
    Alphabet alphabet;
    std::size_t minLength;
    std::size_t maxLength;
    int maxEdits;
    std::size_t pairs;
};

TEST(CachedScorer, AgreesAtEveryLimitAcrossBlockBoundariesOnBothLayouts) {
    // Lengths around the 64-unit blocks of the banded kernel, long titles whose band covers a
    // few blocks of many, and pairs far apart whose band empties early.
    const LengthCase cases[] = {
        {Alphabet::Two, 60, 70, 8, 600},
        {Alphabet::Four, 120, 135, 10, 600},
        {Alphabet::Three, 185, 200, 20, 400},
        {Alphabet::AsciiWithCase, 250, 260, 30, 300},
        {Alphabet::Cjk, 60, 200, 40, 500},
        {Alphabet::Surrogates, 100, 300, 40, 300},
        {Alphabet::Four, 500, 1500, 60, 40},
        {Alphabet::Cjk, 500, 1500, 300, 40},
        {Alphabet::AsciiWithCase, 700, 1000, 0, 20},
    };
    std::mt19937_64 rng(20240607);
    BothLayouts scorers;
    for (const LengthCase& c : cases) {
        const std::size_t pairs = Scaled(c.pairs, 10);
        for (std::size_t p = 0; p < pairs; ++p) {
            const Title a = RandomTitle(rng, c.alphabet, c.minLength + rng() % (c.maxLength - c.minLength + 1));
            // Near pairs, independent pairs, and pairs of very different lengths.
            Title b;
            switch (rng() % 3) {
                case 0: b = Mutate(rng, a, c.alphabet, static_cast<int>(rng() % (c.maxEdits + 1))); break;
                case 1: b = RandomTitle(rng, c.alphabet, c.minLength + rng() % (c.maxLength - c.minLength + 1)); break;
                default: b = a.substr(rng() % (a.size() / 2 + 1)) + RandomTitle(rng, c.alphabet, rng() % 90); break;
            }
            scorers.Reset(a);
            scorers.ExpectAgreesAtEveryLimit(b);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(CachedScorer, SwapChainsAcrossBlockBoundaries) {
    // Alternating runs turn into each other with one edit (a chain of overlapping swaps);
    // the chain crosses block boundaries, after heads of every offset within a word.
    BothLayouts scorers;
    for (std::size_t head : {0u, 1u, 2u, 31u, 62u, 63u, 64u, 65u, 127u}) {
        for (std::size_t run : {2u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
            Title a(head, u'x');
            Title b(head, u'x');
            for (std::size_t k = 0; k < run; ++k) {
                a.push_back(k % 2 == 0 ? u'a' : u'b');
                b.push_back(k % 2 == 0 ? u'b' : u'a');
            }
            scorers.Reset(a + u"yz");
            scorers.ExpectAgreesAtEveryLimit(b + u"zy");  // a second chain at the end
            scorers.ExpectAgreesAtEveryLimit(u"q" + b);
            scorers.Reset(a);
            scorers.ExpectAgreesAtEveryLimit(b.substr(1) + u"A");  // case folds into the run
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(CachedScorer, BatchesAgreeWithTheReferenceOnEveryVectorUnit) {
    // Kept titles of one word, two words and more (long ones compared whole in the lanes
    // where the limit is high); batches of many sizes, whose lanes end at different columns
    // and take the next comparison; limits from below zero to past the longer length.
    const std::vector<VectorUnits> units = UnitsToTry();
    std::mt19937_64 rng(99);
    CachedScorer scorer;
    const std::size_t rounds = Scaled(1500, 100);
    for (std::size_t round = 0; round < rounds; ++round) {
        const auto alphabet = static_cast<Alphabet>(rng() % 6);
        const Title a = RandomTitle(rng, alphabet, round % 4 == 0 ? 129 + rng() % 500 : rng() % 150);
        const Title foldedA = FoldAsciiCase(a);
        scorer.Reset(foldedA);
        std::vector<Title> laters;
        for (std::size_t count = rng() % 45; laters.size() < count;) {
            laters.push_back(FoldAsciiCase(rng() % 2 == 0 ? Mutate(rng, a, alphabet, static_cast<int>(rng() % 20))
                                                          : RandomTitle(rng, alphabet, rng() % 320)));
        }
        std::vector<std::int32_t> limits;
        for (const Title& b : laters) {
            limits.push_back(static_cast<std::int32_t>(rng() % (std::max(a.size(), b.size()) + 4)) - 1);
        }
        ExpectBatchAgrees(scorer, units, laters, limits, DistancesTo(foldedA, laters));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

namespace {

struct BandCase {
    Alphabet alphabet;
    std::size_t minLength;
    std::size_t maxLength;
    int maxEdits;
    std::size_t rounds;
};

}  // namespace

TEST(CachedScorer, LongTitlesInBandedLanesAgreeWithTheReference) {
    // Long kept titles under limits of the banded kernel (above two words of band), in batches
    // whose lanes hold bands at different blocks, end at different columns and take the next
    // comparison: near titles (bands that last to the end), unrelated ones (bands that empty
    // early), titles of very different lengths, alternating runs across block boundaries, and
    // limits just below, at and above the distance.
    const BandCase cases[] = {
        {Alphabet::AsciiWithCase, 200, 700, 60, 14},
        {Alphabet::Four, 300, 900, 90, 10},
        {Alphabet::Two, 129, 400, 40, 10},
        {Alphabet::Cjk, 300, 1200, 150, 8},
    };
    const std::vector<VectorUnits> units = UnitsToTry();
    std::mt19937_64 rng(1665);
    CachedScorer scorer;
    for (const BandCase& c : cases) {
        for (std::size_t round = 0; round < Scaled(c.rounds, 4); ++round) {
            const auto length = [&] { return c.minLength + rng() % (c.maxLength - c.minLength + 1); };
            Title a = FoldAsciiCase(RandomTitle(rng, c.alphabet, length()));
            if (round % 3 == 0) {
                // An alternating run over a block boundary, which the later titles swap.
                for (std::size_t k = 100; k < 200 && k < a.size(); ++k) a[k] = k % 2 == 0 ? u'a' : u'b';
            }
            scorer.Reset(a);
            std::vector<Title> laters;
            for (std::size_t k = 0; k < 27; ++k) {
                switch (rng() % 4) {
                    case 0:
                        laters.push_back(Mutate(rng, a, c.alphabet, static_cast<int>(rng() % (c.maxEdits + 1))));
                        break;
                    case 1: laters.push_back(RandomTitle(rng, c.alphabet, length())); break;
                    case 2:
                        laters.push_back(a.substr(rng() % (a.size() / 3)) + RandomTitle(rng, c.alphabet, rng() % 200));
                        break;
                    default: {
                        Title b = a;
                        for (std::size_t p = 100; p + 1 < 200 && p + 1 < b.size(); p += 2) std::swap(b[p], b[p + 1]);
                        laters.push_back(Mutate(rng, b, c.alphabet, static_cast<int>(rng() % 8)));
                    }
                }
                laters.back() = FoldAsciiCase(laters.back());
            }
            // Two titles that open and close with units the kept title lacks: every cheapest
            // path runs along row 0 first, while no cell of block 0 is within the limit yet,
            // and their limit is exactly their distance.
            Title junk = u"#";
            for (const char16_t unit : {u'#', u'~', u'\u2603', u'\u00e9'}) {
                if (a.find(unit) == Title::npos) {
                    junk = Title(1, unit);
                    break;
                }
            }
            const std::size_t inserted = laters.size();
            for (int k = 0; k < 2; ++k) {
                const std::size_t front = 100 + rng() % 40;
                laters.push_back(Title(front, junk[0]) + a + Title(30 + rng() % 10, junk[0]));
            }
            const std::vector<std::int32_t> distances = DistancesTo(a, laters);
            std::vector<std::int32_t> limits;
            for (const std::int32_t d : distances) {
                const std::int32_t near[] = {d - 1, d, d + 1, 127 + static_cast<std::int32_t>(rng() % 300)};
                limits.push_back(std::max<std::int32_t>(127, near[rng() % 4]));
            }
            for (std::size_t k = inserted; k < laters.size(); ++k) limits[k] = distances[k];
            ExpectBatchAgrees(scorer, units, laters, limits, distances);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

namespace {

struct DiagonalCase {
    Alphabet alphabet;
    int maxEdits;
    std::size_t rounds;
};

}  // namespace

TEST(CachedScorer, TwoWordTitlesUnderLowLimitsAgreeInDiagonalLanes) {
    // Kept titles of 65 to 128 units under limits up to 61, where each lane follows one word
    // of band: common prefixes of every length up to past the first word (the band's rows
    // then start inside the second word, or above row 0), swaps at the prefix's end and
    // across the word boundary, near titles (bands that last to the end), unrelated and
    // shifted ones (bands that die early, at either end), and limits just below, at and above
    // the distance, with lanes ending at different columns and taking the next comparison.
    const DiagonalCase cases[] = {
        {Alphabet::Two, 30, 120},
        {Alphabet::Four, 40, 160},
        {Alphabet::AsciiWithCase, 61, 160},
        {Alphabet::Cjk, 20, 60},
    };
    const std::vector<VectorUnits> units = UnitsToTry();
    std::mt19937_64 rng(6461);
    CachedScorer scorer;
    for (const DiagonalCase& c : cases) {
        for (std::size_t round = 0; round < Scaled(c.rounds, 10); ++round) {
            const Title a = FoldAsciiCase(RandomTitle(rng, c.alphabet, 65 + rng() % 64));
            scorer.Reset(a);
            std::vector<Title> laters;
            for (std::size_t count = 2 + rng() % 30; laters.size() < count;) {
                const std::size_t keep = rng() % (a.size() + 1);  // a common prefix of `keep` units
                Title b;
                switch (rng() % 5) {
                    case 0: b = a.substr(0, keep) + RandomTitle(rng, c.alphabet, a.size() - keep); break;
                    case 1:
                        b = a;
                        for (const std::size_t p : {keep, std::size_t{63}, std::size_t{64}}) {
                            if (p + 1 < b.size() && rng() % 2 == 0) std::swap(b[p], b[p + 1]);
                        }
                        b = Mutate(rng, b, c.alphabet, static_cast<int>(rng() % 4));
                        break;
                    case 2:
                        // Shifted: the same units some rows up or down.
                        b = rng() % 2 == 0 ? a.substr(1 + rng() % 20) : RandomTitle(rng, c.alphabet, 1 + rng() % 20) + a;
                        break;
                    default:
                        b = a.substr(0, keep) +
                            Mutate(rng, a.substr(keep), c.alphabet, static_cast<int>(rng() % (c.maxEdits + 1)));
                }
                if (b.empty()) b = u"x";
                laters.push_back(FoldAsciiCase(b));
            }
            const std::vector<std::int32_t> distances = DistancesTo(a, laters);
            std::vector<std::int32_t> limits;
            for (const std::int32_t d : distances) {
                const std::int32_t near[] = {d - 1, d, d + 1, 1 + static_cast<std::int32_t>(rng() % 61)};
                limits.push_back(std::clamp<std::int32_t>(near[rng() % 4], 1, 61));
            }
            ExpectBatchAgrees(scorer, units, laters, limits, distances);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}
