#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "similarity/DistanceLimit.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/SimilarityRatio.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"
#include "support/Thresholds.h"

using namespace quenfold;
using namespace quenfold::lists;
using quenfold::test::kThresholds;
using quenfold::test::Scaled;

namespace {

// The removals the definition implies: each removed title was removed in the turn of the
// first kept title before it whose score against it reaches the threshold.
std::vector<Removal> ExpectedRemovals(const TitleList& titles, const std::vector<std::size_t>& kept,
                                      Threshold threshold) {
    std::vector<Removal> removals;
    std::size_t next = 0;
    for (std::size_t k = 0; k < titles.size(); ++k) {
        if (next < kept.size() && kept[next] == k) {
            ++next;
            continue;
        }
        for (std::size_t j = 0; j < next; ++j) {
            const double score = SimilarityRatio(titles[kept[j]], titles[k], true) * 100;
            if (ReachesThreshold(score, threshold)) {
                removals.push_back({k, kept[j], score});
                break;
            }
        }
    }
    return removals;
}

void ExpectSamePass(const TitleList& titles, Threshold threshold) {
    const TitleList expectedTitles = ReferenceDropNearDuplicates(titles, [&] { return threshold; }, {});
    std::vector<std::size_t> expectedKept;
    for (std::size_t k = 0, e = 0; k < titles.size() && e < expectedTitles.size(); ++k) {
        if (titles[k] == expectedTitles[e]) {
            // The kept titles are a subsequence; equal titles never both survive, so the
            // first match is the kept one.
            expectedKept.push_back(k);
            ++e;
        }
    }
    ASSERT_EQ(expectedKept.size(), expectedTitles.size());
    const std::vector<Removal> expectedRemovals = ExpectedRemovals(titles, expectedKept, threshold);

    for (const CandidateSearch search :
         {CandidateSearch::ScanOnly, CandidateSearch::LengthScanOnly, CandidateSearch::IndexWherePossible,
          CandidateSearch::WindowsWherePossible, CandidateSearch::Automatic}) {
        {
            PassOptions options;
            options.recordRemovals = true;
            options.search = search;
            const PassResult result = RunFixedThresholdPass(titles, threshold, options);
            ASSERT_EQ(result.kept, expectedKept) << "search " << static_cast<int>(search);
            ASSERT_EQ(result.removals.size(), expectedRemovals.size());
            for (std::size_t r = 0; r < expectedRemovals.size(); ++r) {
                ASSERT_EQ(result.removals[r].removed, expectedRemovals[r].removed);
                ASSERT_EQ(result.removals[r].keptBy, expectedRemovals[r].keptBy);
                ASSERT_EQ(result.removals[r].score, expectedRemovals[r].score);
            }
        }
    }
}

TEST(FixedThresholdEngine, SameKeptTitlesAndRemovalsAsTheDefinitionForEverySearch) {
    struct Kind {
        Alphabet alphabet;
        std::size_t maxLength;
    };
    const Kind kinds[] = {{Alphabet::Two, 10},           {Alphabet::Four, 30},       {Alphabet::Cjk, 40},
                          {Alphabet::AsciiWithCase, 80}, {Alphabet::Surrogates, 12}, {Alphabet::Cjk, 140}};
    std::mt19937_64 rng(3);
    const std::size_t rounds = Scaled(3, 1);
    for (const Kind& kind : kinds) {
        for (std::size_t round = 0; round < rounds; ++round) {
            const TitleList titles = GeneratedList(rng, kind.alphabet, 150, kind.maxLength);
            for (const Threshold& threshold : kThresholds) {
                ExpectSamePass(titles, threshold);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(FixedThresholdEngine, ThreadsAndSearchesAgreeOnLongLists) {
    // Long enough for the threads to share blocks of turns (threads serve lists from a few
    // thousand titles on). The window's pass, proven equal to the definition above and in
    // EnginePassTest, is the yardstick; each removal is checked against the reference measure.
    std::mt19937_64 rng(17);
    const std::size_t count = Scaled(4500, 4200);
    for (const Alphabet alphabet : {Alphabet::Cjk, Alphabet::AsciiWithCase}) {
        const TitleList titles = GeneratedList(rng, alphabet, count, 60);
        for (const Threshold threshold :
             {Threshold{1.0}, Threshold{57.0}, Threshold{80.0}, Threshold{99.0}, Threshold{}}) {
            const TitleList expected = DropNearDuplicates(titles, [&] { return threshold; }, {});
            const std::pair<CandidateSearch, unsigned> runs[] = {{CandidateSearch::Automatic, 1},
                                                                 {CandidateSearch::Automatic, 2},
                                                                 {CandidateSearch::Automatic, 3},
                                                                 {CandidateSearch::ScanOnly, 2},
                                                                 {CandidateSearch::LengthScanOnly, 2},
                                                                 {CandidateSearch::WindowsWherePossible, 2}};
            // Who removed whom, as the first run (one thread) found it.
            std::vector<std::pair<std::size_t, std::size_t>> firstRemovals;
            for (const auto& [search, threads] : runs) {
                {
                    PassOptions options;
                    options.threads = threads;
                    options.recordRemovals = true;
                    options.search = search;
                    const PassResult result = RunFixedThresholdPass(titles, threshold, options);
                    TitleList kept;
                    for (const std::size_t k : result.kept) kept.push_back(titles[k]);
                    ASSERT_EQ(kept, expected) << "threads " << threads;
                    ASSERT_EQ(result.kept.size() + result.removals.size(), titles.size());
                    std::vector<std::pair<std::size_t, std::size_t>> removals;
                    for (const Removal& removal : result.removals)
                        removals.emplace_back(removal.removed, removal.keptBy);
                    if (firstRemovals.empty()) firstRemovals = removals;
                    ASSERT_EQ(removals, firstRemovals) << "threads " << threads;
                    for (std::size_t r = 0; r < result.removals.size(); r += 97) {
                        const Removal& removal = result.removals[r];
                        ASSERT_LT(removal.keptBy, removal.removed);
                        ASSERT_TRUE(std::binary_search(result.kept.begin(), result.kept.end(), removal.keptBy));
                        ASSERT_EQ(removal.score,
                                  SimilarityRatio(titles[removal.keptBy], titles[removal.removed], true) * 100);
                    }
                }
            }
        }
    }
}

// Returns a title over a few letters made of alternating runs (abab...) and single units, so
// that swaps and chains of swaps fall everywhere, across the gaps between windows too.
Title AlternatingTitle(std::mt19937_64& rng, std::size_t length) {
    Title title;
    while (title.size() < length) {
        const auto first = static_cast<char16_t>(u'a' + rng() % 4);
        const auto second = static_cast<char16_t>(u'a' + (first - u'a' + 1 + rng() % 3) % 4);
        const std::size_t run = rng() % 3 == 0 ? 1 : 3 + rng() % 9;
        for (std::size_t k = 0; k < run && title.size() < length; ++k) title += k % 2 == 0 ? first : second;
    }
    return title;
}

// Returns the title with the alternation of one of its runs turned around (abab becomes
// baba: one edit, a chain of swaps) and, now and then, another edit or two.
Title SwapAChain(std::mt19937_64& rng, Title title) {
    if (title.size() >= 4) {
        std::size_t start = rng() % (title.size() - 3);
        // Grow the run to the right while it alternates, then swap it pair by pair.
        std::size_t end = start + 2;
        while (end < title.size() && title[end] == title[end - 2] && title[end] != title[end - 1]) ++end;
        if (title[start] != title[start + 1]) {
            for (std::size_t k = start; k + 1 < end; k += 2) std::swap(title[k], title[k + 1]);
        }
    }
    if (rng() % 3 == 0) title = Mutate(rng, title, Alphabet::Four, 1 + static_cast<int>(rng() % 2));
    return title;
}

TEST(FixedThresholdEngine, SwapChainsAndAlternatingRunsForEveryFilter) {
    // Lengths around the windows' room and around 255 units, where unit counts start to
    // saturate; thresholds from kmax 0 to every title reaching every other.
    struct Kind {
        std::size_t shortest;
        std::size_t longest;
    };
    const Kind kinds[] = {{8, 40}, {30, 120}, {240, 300}, {500, 700}};
    const Threshold thresholds[] = {99.0, 95.0, 90.0, 85.0, 80.0, 50.0, 1.0, Threshold{}};
    std::mt19937_64 rng(29);
    const std::size_t rounds = Scaled(2, 1);
    for (const Kind& kind : kinds) {
        for (std::size_t round = 0; round < rounds; ++round) {
            TitleList titles;
            while (titles.size() < 120) {
                if (!titles.empty() && rng() % 2 == 0) {
                    titles.push_back(SwapAChain(rng, titles[rng() % titles.size()]));
                } else {
                    titles.push_back(AlternatingTitle(rng, kind.shortest + rng() % (kind.longest - kind.shortest + 1)));
                }
            }
            for (const Threshold& threshold : thresholds) {
                ExpectSamePass(titles, threshold);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(FixedThresholdEngine, SwapChainAcrossTheGapBetweenTwoWindows) {
    // At 95 % titles of 20 units are one edit apart at most and get two windows of 9 units.
    // Laid out with a gap of one unit, "baba" at 8..11 would break both: the first window
    // ends in it, and the second starts in it at its own place while "abab" puts it one
    // unit further. The windows must keep clear of the chain for the pair to be found.
    const Title later = u"qrstuvwx"
                        u"baba"
                        u"cdefghij";
    const Title kept = u"qrstuvwx"
                       u"abab"
                       u"cdefghij";
    ASSERT_EQ(EditDistance(kept, later), 1);
    const TitleList titles = {kept, later, u"zzzzzzzzzzzzzzzzzzzz"};
    for (const CandidateSearch search : {CandidateSearch::WindowsWherePossible, CandidateSearch::Automatic}) {
        PassOptions options;
        options.search = search;
        EXPECT_EQ(RunFixedThresholdPass(titles, 95.0, options).kept, (std::vector<std::size_t>{0, 2}));
    }
}

TEST(FixedThresholdEngine, PairsExactlyAtTheLimitAreFoundByEveryFilter) {
    // Substitutions by letters the title lacks make the bag distance equal to the distance;
    // deletions and insertions at either end shift every window by the most the limit allows.
    std::mt19937_64 rng(31);
    const auto fresh = [&](std::int32_t count) {
        Title units;
        for (std::int32_t k = 0; k < count; ++k) units += static_cast<char16_t>(u'm' + k % 14);
        return units;
    };
    for (const double threshold : {80.0, 90.0, 95.0}) {
        for (const std::int32_t length : {20, 40, 60}) {
            const std::int32_t kmax = MaxDistanceReaching(threshold, length);
            Title kept;
            for (std::int32_t k = 0; k < length; ++k) kept += static_cast<char16_t>(u'a' + rng() % 12);
            Title substituted = kept;
            for (std::int32_t k = 0; k < kmax; ++k)
                substituted[static_cast<std::size_t>(k * length / kmax)] = fresh(kmax)[k];
            const Title variants[] = {
                substituted,
                kept.substr(static_cast<std::size_t>(kmax)),              // cut at the front
                kept.substr(0, static_cast<std::size_t>(length - kmax)),  // cut at the end
                fresh(kmax / 2) + kept.substr(0, static_cast<std::size_t>(length - (kmax + 1) / 2)),  // shifted
            };
            for (const Title& later : variants) {
                ASSERT_LE(EditDistance(kept, later), kmax);
                ExpectSamePass({kept, later}, threshold);
                ExpectSamePass({later, kept}, threshold);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(FixedThresholdEngine, EmptyAndTinyLists) {
    ExpectSamePass({}, 80.0);
    ExpectSamePass({u""}, 80.0);
    ExpectSamePass({u"", u"", u"a", u""}, 80.0);
    ExpectSamePass({u"abc", u"ABC", u"abd"}, Threshold{});
    // Repeats (equal once folded) of a kept title and of a removed one.
    ExpectSamePass({u"abcde", u"abcdx", u"ABCDX", u"zzz", u"abcdx", u"ZZZ", u"abcde"}, 80.0);
    ExpectSamePass({u"abcde", u"abcdx", u"ABCDX", u"zzz", u"abcdx", u"ZZZ", u"abcde"}, 80.01);
    // Thresholds that not even equal titles reach: every repeat is kept.
    for (const Threshold threshold : {Threshold{100.5}, Threshold{std::numeric_limits<double>::quiet_NaN()}}) {
        ExpectSamePass({u"abcde", u"abcdx", u"ABCDX", u"zzz", u"abcdx", u"ZZZ", u"abcde", u""}, threshold);
    }
    // Unit counts past what the length scan's classes hold.
    const Title as(300, u'a');
    for (const Threshold threshold : {Threshold{99.0}, Threshold{80.0}, Threshold{50.0}}) {
        ExpectSamePass({as, as.substr(2) + u"bb", Title(300, u'b'), Title(150, u'a') + Title(150, u'b'), as + as},
                       threshold);
    }
    // Titles longer than the index records lengths for are compared by scan.
    const Title huge(70000, u'x');
    ExpectSamePass({u"abc", huge, huge + u"y", u"abd", u"y" + huge}, 99.0);
}

}  // namespace
