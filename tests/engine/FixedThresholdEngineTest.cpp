#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "GeneratedLists.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/SimilarityRatio.h"

using namespace quenfold;
using namespace quenfold::testing;

namespace {

const Threshold kThresholds[] = {1.0, 29.0, 57.0, 58.0, 80.0, 80.01, 99.0, Threshold{}};

// The removals the definition implies: each removed title was removed in the turn of the
// first kept title before it whose score against it reaches the threshold.
std::vector<Removal> ExpectedRemovals(const TitleList& titles, const std::vector<std::size_t>& kept, Threshold threshold) {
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
    const Kind kinds[] = {{Alphabet::Two, 10},         {Alphabet::Four, 30}, {Alphabet::Cjk, 40},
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
        for (const Threshold threshold : {Threshold{1.0}, Threshold{57.0}, Threshold{80.0}, Threshold{99.0}, Threshold{}}) {
            const TitleList expected = DropNearDuplicates(titles, [&] { return threshold; }, {});
            const std::pair<CandidateSearch, unsigned> runs[] = {
                {CandidateSearch::Automatic, 1}, {CandidateSearch::Automatic, 2},
                {CandidateSearch::Automatic, 3}, {CandidateSearch::ScanOnly, 2}, {CandidateSearch::LengthScanOnly, 2},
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
                    for (const Removal& removal : result.removals) removals.emplace_back(removal.removed, removal.keptBy);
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

TEST(FixedThresholdEngine, EmptyAndTinyLists) {
    ExpectSamePass({}, 80.0);
    ExpectSamePass({u""}, 80.0);
    ExpectSamePass({u"", u"", u"a", u""}, 80.0);
    ExpectSamePass({u"abc", u"ABC", u"abd"}, Threshold{});
    // Titles longer than the index records lengths for are compared by scan.
    const Title huge(70000, u'x');
    ExpectSamePass({u"abc", huge, huge + u"y", u"abd", u"y" + huge}, 99.0);
}

}  // namespace
