#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "similarity/ArchivePass.h"
#include "similarity/SignatureScan.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/TitleSignature.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"
#include "support/Thresholds.h"

using namespace quenfold;
using namespace quenfold::lists;
using quenfold::test::kThresholds;
using quenfold::test::Scaled;

namespace {

void ExpectSameResult(const ArchivePassResult& actual, const ArchivePassResult& expected, const std::string& what) {
    EXPECT_EQ(actual.kept, expected.kept) << what;
    ASSERT_EQ(actual.byArchive.size(), expected.byArchive.size()) << what;
    for (std::size_t m = 0; m < expected.byArchive.size(); ++m) {
        EXPECT_EQ(actual.byArchive[m].input, expected.byArchive[m].input) << what;
        EXPECT_EQ(actual.byArchive[m].archive, expected.byArchive[m].archive) << what;
        EXPECT_EQ(actual.byArchive[m].score, expected.byArchive[m].score) << what;
    }
    ASSERT_EQ(actual.byInput.size(), expected.byInput.size()) << what;
    for (std::size_t r = 0; r < expected.byInput.size(); ++r) {
        EXPECT_EQ(actual.byInput[r].removed, expected.byInput[r].removed) << what;
        EXPECT_EQ(actual.byInput[r].keptBy, expected.byInput[r].keptBy) << what;
        EXPECT_EQ(actual.byInput[r].score, expected.byInput[r].score) << what;
    }
}

ArchivePassResult RunPass(const TitleList& archive, const TitleList& input, Threshold threshold, unsigned threads) {
    PassOptions options;
    options.threads = threads;
    options.recordRemovals = true;
    return RunPassAgainstArchive(archive, input, threshold, options);
}

// An archive and a new list drawn from one generated list, so that new titles are often near
// archive titles, near each other, or both.
std::pair<TitleList, TitleList> ArchiveAndInput(std::mt19937_64& rng, Alphabet alphabet, std::size_t archived,
                                                std::size_t fresh, std::size_t maxLength) {
    TitleList all = GeneratedList(rng, alphabet, archived + fresh, maxLength);
    TitleList input(all.begin() + static_cast<std::ptrdiff_t>(archived), all.end());
    all.resize(archived);
    // Interleave: some input titles first, so that archive titles also sit near later ones.
    std::shuffle(input.begin(), input.end(), rng);
    return {all, input};
}

TEST(ArchivePass, EqualsTheReferenceOnRandomLists) {
    std::mt19937_64 rng(2024);
    const Alphabet alphabets[] = {Alphabet::Two, Alphabet::Four, Alphabet::AsciiWithCase, Alphabet::Cjk,
                                  Alphabet::Surrogates};
    const std::size_t rounds = Scaled(40, 10);
    for (std::size_t round = 0; round < rounds; ++round) {
        const Alphabet alphabet = alphabets[round % std::size(alphabets)];
        const auto [archive, input] =
            ArchiveAndInput(rng, alphabet, rng() % 40, rng() % 50, 1 + rng() % (round % 4 == 0 ? 90 : 14));
        for (const Threshold& threshold : kThresholds) {
            const ArchivePassResult expected = ReferencePassAgainstArchive(archive, input, threshold);
            const std::string what = "round " + std::to_string(round) + " threshold " +
                                     (threshold ? std::to_string(*threshold) : std::string("none"));
            ExpectSameResult(RunPass(archive, input, threshold, 1), expected, what);
            ExpectSameResult(RunPass(archive, input, threshold, 3), expected, what + ", three threads");
        }
    }
}

TEST(ArchivePass, EqualsTheReferenceWithTheArchiveSharedAmongThreads) {
    // Archives long enough to be cut into several pieces that threads take in any order.
    std::mt19937_64 rng(99);
    for (const Alphabet alphabet : {Alphabet::Four, Alphabet::Cjk}) {
        const auto [archive, input] = ArchiveAndInput(rng, alphabet, 1300, 150, 10);
        for (const Threshold threshold : {Threshold{57.0}, Threshold{80.0}}) {
            ExpectSameResult(RunPass(archive, input, threshold, 3),
                             ReferencePassAgainstArchive(archive, input, threshold),
                             "threshold " + std::to_string(*threshold));
        }
    }
}

TEST(ArchivePass, FirstArchiveTitleInOrderRemovesEvenWhenALaterOneScoresHigher) {
    // Fillers that reach nothing, then two archive titles that reach the input title: the
    // first in archive order names the removal, on any thread, though the second is equal.
    TitleList archive;
    for (int k = 0; k < 3000; ++k) archive.push_back(u"filler " + std::u16string(1, static_cast<char16_t>(0x4E00 + k)));
    archive[700] = u"abcdefghXY";   // scores 80
    archive[2500] = u"abcdefghij";  // scores 100
    // The last input title reaches only the later of the two (one edit in 11, three in 11).
    const TitleList input = {u"unrelated", u"abcdefghij", u"ABCDEFGHIJ", u"abcdefghij!"};
    for (const unsigned threads : {1u, 2u, 4u}) {
        const ArchivePassResult result = RunPass(archive, input, 80.0, threads);
        ASSERT_EQ(result.byArchive.size(), 3u) << threads;
        const std::size_t firstReaching[] = {700, 700, 2500};
        for (std::size_t m = 0; m < 3; ++m) {
            EXPECT_EQ(result.byArchive[m].input, m + 1);
            EXPECT_EQ(result.byArchive[m].archive, firstReaching[m]) << threads;
        }
        EXPECT_EQ(result.byArchive[0].score, SimilarityRatio(archive[700], input[1], true) * 100);
        EXPECT_EQ(result.byArchive[2].score, SimilarityRatio(archive[2500], input[3], true) * 100);
        EXPECT_EQ(result.kept, std::vector<std::size_t>{0});
        EXPECT_TRUE(result.byInput.empty());
    }
    // Archive titles are never removed: two equal ones both stay and still reach the input.
    const ArchivePassResult twins = RunPass({u"same", u"same"}, {u"same", u"other"}, 80.0, 1);
    ASSERT_EQ(twins.byArchive.size(), 1u);
    EXPECT_EQ(twins.byArchive[0].archive, 0u);
    EXPECT_EQ(twins.kept, std::vector<std::size_t>{1});
}

TEST(ArchivePass, EmptyListsAndEmptyTitles) {
    const TitleList some = {u"a", u"", u"b", u""};
    const ArchivePassResult noArchive = RunPass({}, some, 80.0, 1);
    EXPECT_EQ(noArchive.kept, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(noArchive.byArchive.empty());
    // An empty archive title reaches the empty input titles (score 100) and nothing else.
    const ArchivePassResult empty = RunPass({u""}, some, 80.0, 1);
    ExpectSameResult(empty, ReferencePassAgainstArchive({u""}, some, 80.0), "empty title");
    EXPECT_EQ(empty.kept, (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(RunPass(some, {}, 80.0, 2).kept.empty());
}

TEST(ArchivePass, LongListsGiveTheSameResultOnEveryNumberOfThreads) {
    // Long enough for the pass's threads and index and for many archive tasks.
    std::mt19937_64 rng(77);
    auto [archive, input] = ArchiveAndInput(rng, Alphabet::Four, 6000, 2500, 12);
    // Titles the archive never reaches, near each other, for the pass over the input.
    for (Title& title : GeneratedList(rng, Alphabet::Cjk, 2500, 12)) input.push_back(std::move(title));
    std::shuffle(input.begin(), input.end(), rng);
    for (const Threshold threshold : {Threshold{60.0}, Threshold{80.0}}) {
        const ArchivePassResult one = RunPass(archive, input, threshold, 1);
        EXPECT_GT(one.byArchive.size(), 100u);
        EXPECT_GT(one.byInput.size(), 100u);
        ExpectSameResult(RunPass(archive, input, threshold, 3), one, "three threads");
    }
}

}  // namespace

namespace quenfold {
namespace {

TEST(ArchiveSignatures, SweepKeepsExactlyThePositionsTheSignaturesDoNotRuleOut) {
    // Signatures from sparse to dense, limits from none at all to beyond every count: both
    // sweeps keep, in order, exactly the positions SignaturesExceed leaves.
    std::mt19937_64 rng(53);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint64_t> signatures(rng() % 300);
        const auto randomSignature = [&] {
            std::uint64_t v = rng();
            for (int k = static_cast<int>(rng() % 4); k > 0; --k) v &= rng();  // sparser
            return v;
        };
        for (std::uint64_t& s : signatures) s = randomSignature();
        const std::uint64_t signature = randomSignature();
        const auto kmax = static_cast<std::int32_t>(rng() % 70) - 2;
        std::vector<std::uint32_t> expected;
        for (std::size_t p = 0; p < signatures.size(); ++p) {
            if (!SignaturesExceed(signature, signatures[p], kmax)) expected.push_back(static_cast<std::uint32_t>(p));
        }
        for (const auto sweep : {&SignatureSurvivors, &PlainSignatureSurvivors}) {
            std::vector<std::uint32_t> kept(signatures.size());
            kept.resize(sweep(signature, signatures.data(), signatures.size(), kmax, kept.data()));
            ASSERT_EQ(kept, expected) << "round " << round << ", kmax " << kmax;
        }
    }
}

}  // namespace
}  // namespace quenfold
