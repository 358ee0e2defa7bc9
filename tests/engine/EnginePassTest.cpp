#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "support/RandomTitles.h"
#include "support/TestScale.h"
#include "support/Thresholds.h"

using namespace quenfold;
using namespace quenfold::lists;
using quenfold::test::kThresholds;
using quenfold::test::Scaled;

namespace {

struct ListKind {
    Alphabet alphabet;
    std::size_t maxLength;
};

const ListKind kLists[] = {
    {Alphabet::Two, 12},           {Alphabet::Three, 20},      {Alphabet::Four, 90}, {Alphabet::Cjk, 40},
    {Alphabet::AsciiWithCase, 30}, {Alphabet::Surrogates, 16}, {Alphabet::Cjk, 150},
};

// One removal as the observer heard of it: removed title, kept title, score, threshold.
using Heard = std::tuple<std::size_t, std::size_t, double, Threshold>;

RemovalObserver Recorder(std::vector<Heard>& heard) {
    return [&heard](const Removal& r, const Threshold& t) { heard.emplace_back(r.removed, r.keptBy, r.score, t); };
}

// What the sink saw and when: the kept titles, each with the number of threshold reads
// made before it was handed over; and the removals in the order the observer heard them.
struct Trace {
    TitleList kept;
    std::vector<std::pair<Title, long>> events;
    std::vector<Heard> removals;
};

template <typename Pass>
Trace Traced(const Pass& pass, const TitleList& titles, const std::function<Threshold(long)>& thresholdAt) {
    Trace trace;
    long asked = 0;
    trace.kept = pass(
        titles, [&] { return thresholdAt(asked++); },
        [&](const Title& title) { trace.events.emplace_back(title, asked); }, Recorder(trace.removals));
    return trace;
}

const auto kReference = [](TitleList t, const ThresholdSource& s, const KeptTitleSink& k,
                           const RemovalObserver& o = {}) {
    return ReferenceDropNearDuplicates(std::move(t), s, k, o);
};
const auto kEngine = [](TitleList t, const ThresholdSource& s, const KeptTitleSink& k, const RemovalObserver& o = {}) {
    return DropNearDuplicates(std::move(t), s, k, o);
};

TEST(EnginePass, SameKeptTitlesAndSinkMomentsAsTheReferenceAtEveryThreshold) {
    std::mt19937_64 rng(5);
    const std::size_t rounds = Scaled(6, 2);
    for (const ListKind& kind : kLists) {
        for (std::size_t round = 0; round < rounds; ++round) {
            const TitleList titles = GeneratedList(rng, kind.alphabet, 60 + rng() % 60, kind.maxLength);
            for (const Threshold& threshold : kThresholds) {
                const auto fixed = [&](long) { return threshold; };
                const Trace expected = Traced(kReference, titles, fixed);
                const Trace actual = Traced(kEngine, titles, fixed);
                ASSERT_EQ(actual.kept, expected.kept) << "threshold " << threshold.value_or(-1);
                ASSERT_EQ(actual.events, expected.events);
                ASSERT_EQ(actual.removals, expected.removals);
                ASSERT_EQ(DropNearDuplicates(titles, threshold), expected.kept);
            }
        }
    }
}

TEST(EnginePass, ThresholdChangingInTheMiddleOfTurns) {
    std::mt19937_64 rng(11);
    const std::size_t rounds = Scaled(10, 3);
    for (const ListKind& kind : kLists) {
        for (std::size_t round = 0; round < rounds; ++round) {
            const TitleList titles = GeneratedList(rng, kind.alphabet, 80, kind.maxLength);
            // A new threshold every few reads, so it changes inside turns and between them.
            const long period = 1 + static_cast<long>(rng() % 40);
            const auto changing = [&](long asked) {
                return kThresholds[static_cast<std::size_t>(asked / period) % std::size(kThresholds)];
            };
            const Trace expected = Traced(kReference, titles, changing);
            const Trace actual = Traced(kEngine, titles, changing);
            ASSERT_EQ(actual.kept, expected.kept);
            ASSERT_EQ(actual.events, expected.events);
            ASSERT_EQ(actual.removals, expected.removals);
        }
    }
}

}  // namespace

namespace {

TEST(EnginePass, LongListsWithTheThresholdChangingBetweenTurns) {
    // Long enough for the candidate index, which is built once a threshold holds for a few
    // turns and rebuilt when another one holds.
    std::mt19937_64 rng(23);
    const TitleList titles = GeneratedList(rng, Alphabet::Cjk, Scaled(2600, 2200), 40);
    const Threshold phases[] = {80.0, 57.0, 99.0, 80.01, 29.0};
    for (const std::size_t turnsPerPhase : {std::size_t{1}, std::size_t{150}, titles.size()}) {
        std::vector<Title> referenceSunk;
        std::vector<Title> engineSunk;
        std::vector<Heard> referenceHeard;
        std::vector<Heard> engineHeard;
        const auto run = [&](auto pass, std::vector<Title>& sunk, std::vector<Heard>& heard) {
            return pass(
                titles, [&] { return phases[(sunk.size() / turnsPerPhase) % std::size(phases)]; },
                [&](const Title& title) { sunk.push_back(title); }, Recorder(heard));
        };
        const TitleList expected = run(kReference, referenceSunk, referenceHeard);
        const TitleList actual = run(kEngine, engineSunk, engineHeard);
        ASSERT_EQ(actual, expected) << turnsPerPhase << " turns per threshold";
        ASSERT_EQ(engineSunk, referenceSunk);
        ASSERT_EQ(engineHeard, referenceHeard);
    }
}

TEST(EnginePass, FiltersOnLongListsOfEveryAlphabet) {
    // Long enough for the candidate filters: the length scan, the candidate index where it
    // pays and the window index once the first turns ask for it. At a fixed threshold the
    // window's pass keeps what the fixed pass comparing every later title keeps; with the
    // threshold changing between turns it keeps what the reference keeps.
    std::mt19937_64 rng(37);
    const std::size_t count = Scaled(3000, 2200);
    for (const Alphabet alphabet : {Alphabet::Four, Alphabet::AsciiWithCase, Alphabet::Cjk}) {
        const TitleList titles = GeneratedList(rng, alphabet, count, 60);
        for (const Threshold threshold : {Threshold{95.0}, Threshold{90.0}, Threshold{80.0}}) {
            PassOptions options;
            options.search = CandidateSearch::ScanOnly;
            TitleList expected;
            for (const std::size_t k : RunFixedThresholdPass(titles, threshold, options).kept)
                expected.push_back(titles[k]);
            ASSERT_EQ(DropNearDuplicates(titles, threshold), expected) << "threshold " << *threshold;
        }
    }
    const TitleList titles = GeneratedList(rng, Alphabet::Four, count, 24);
    const Threshold phases[] = {90.0, 95.0, 80.0};
    std::vector<Title> referenceSunk;
    std::vector<Title> engineSunk;
    const auto run = [&](auto pass, std::vector<Title>& sunk) {
        return pass(
            titles, [&] { return phases[(sunk.size() / 400) % std::size(phases)]; },
            [&](const Title& title) { sunk.push_back(title); });
    };
    ASSERT_EQ(run(kEngine, engineSunk), run(kReference, referenceSunk));
    ASSERT_EQ(engineSunk, referenceSunk);
}

TEST(EnginePass, FiltersBuiltBesideTheTurnsOfAVeryLongList) {
    // From 131,072 titles on, the window's pass builds its filters on a thread of its own and
    // compares every later title until they are ready: it still keeps what the fixed pass
    // keeps, whether the build ends after a few turns or, with a sink that takes its time at
    // first, some hundred turns later.
    std::mt19937_64 rng(41);
    for (const Alphabet alphabet : {Alphabet::Cjk}) {
        const TitleList titles = GeneratedList(rng, alphabet, 140000, 40);
        const Threshold threshold = 80.0;
        TitleList expected;
        for (const std::size_t k : RunFixedThresholdPass(titles, threshold, {}).kept) expected.push_back(titles[k]);
        ASSERT_EQ(DropNearDuplicates(titles, threshold), expected);
        std::size_t sunk = 0;
        const auto slowSink = [&](const Title&) {
            if (++sunk < 200) std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        ASSERT_EQ(DropNearDuplicates(
                      titles, [&] { return threshold; }, slowSink),
                  expected);
    }
}

}  // namespace

namespace {

// A list long enough for the candidate index, whose turn `turn` (< head) is list[turn]
// and to find its first candidates right below the last title, so that a threshold source
// can change the threshold at the same comparison in the engine and in the reference:
// - `head` titles over a wide alphabet, so unlike each other that all of them are kept;
// - titles and near copies of earlier ones, over the same alphabet, so the index narrows;
// - `copies` near copies of list[turn], each with one unit of its own (score 91.67);
// - a title unlike every other, the last one.
TitleList ListWithKnownTurn(std::mt19937_64& rng, std::size_t head, std::size_t turn, std::size_t copies) {
    const auto wide = [&](std::size_t length) {
        Title title(length, u'a');
        for (char16_t& unit : title) unit = static_cast<char16_t>(0x4E00 + rng() % 3000);
        return title;
    };
    TitleList titles;
    while (titles.size() < head) titles.push_back(wide(12));
    while (titles.size() < 2300) {
        if (rng() % 5 < 2) {
            titles.push_back(Mutate(rng, titles[head + rng() % (titles.size() - head + 1) - 1], Alphabet::Cjk,
                                    1 + static_cast<int>(rng() % 3)));
        } else {
            titles.push_back(wide(8 + rng() % 9));
        }
    }
    for (std::size_t c = 0; c < copies; ++c) {
        Title copy = titles[turn];
        copy[c % copy.size()] = static_cast<char16_t>(0xE000 + c);
        titles.push_back(copy);
    }
    titles.push_back(u"\uE100\uE101\uE102\uE103");
    return titles;
}

TEST(EnginePass, LongListWithTheThresholdChangingInsideATurn) {
    // In turn `turn`, the threshold holds for the first `keep` reads (the last title, then
    // the nearest copies, which the index offers first), then follows `changing` from
    // `from` on, a value for each read. From the first read that answers another threshold,
    // which falls on a copy, the pass must compare every title down to the kept one, reading
    // the threshold before each comparison, exactly as the reference does.
    const Threshold steady = 80.0;
    const Threshold changing[] = {80.0, Threshold{}, 99.0, 1.0, 57.0, 80.01, 29.0};
    struct Scenario {
        std::size_t turn;
        long keep;
        std::size_t from;
        std::size_t copies;
    };
    std::mt19937_64 rng(31);
    for (const Scenario s :
         {Scenario{12, 1, 0, 2}, Scenario{25, 2, 0, 3}, Scenario{33, 1, 1, 1}, Scenario{38, 1, 2, 1}}) {
        const TitleList titles = ListWithKnownTurn(rng, 40, s.turn, s.copies);
        const auto run = [&](auto pass, std::vector<long>& readsPerTurn) {
            std::size_t sunk = 0;
            long read = 0;
            readsPerTurn.assign(1, 0);
            const TitleList kept = pass(
                titles,
                [&] {
                    ++readsPerTurn.back();
                    if (sunk != s.turn || read++ < s.keep) return steady;
                    return changing[(s.from + static_cast<std::size_t>(read - s.keep - 1)) % std::size(changing)];
                },
                [&](const Title&) {
                    ++sunk;
                    readsPerTurn.push_back(0);
                });
            return kept;
        };
        std::vector<long> referenceReads;
        std::vector<long> engineReads;
        const TitleList expected = run(kReference, referenceReads);
        const TitleList actual = run(kEngine, engineReads);
        ASSERT_EQ(actual, expected) << "threshold changing in turn " << s.turn;
        ASSERT_GT(engineReads.size(), s.turn + 1);
        // The index was in use: the turn before skipped the pairs it proved too far apart.
        EXPECT_LT(engineReads[s.turn - 1], referenceReads[s.turn - 1]);
        EXPECT_EQ(engineReads[s.turn], referenceReads[s.turn]) << "reads in turn " << s.turn;
    }
}

}  // namespace
