#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "GeneratedLists.h"
#include "similarity/DropNearDuplicates.h"

using namespace quenfold;
using namespace quenfold::testing;

namespace {

const Threshold kThresholds[] = {1.0, 29.0, 57.0, 58.0, 80.0, 80.01, 99.0, Threshold{}};

struct ListKind {
    Alphabet alphabet;
    std::size_t maxLength;
};

const ListKind kLists[] = {
    {Alphabet::Two, 12},  {Alphabet::Three, 20},          {Alphabet::Four, 90},
    {Alphabet::Cjk, 40},  {Alphabet::AsciiWithCase, 30}, {Alphabet::Surrogates, 16},
    {Alphabet::Cjk, 150},
};

// What the sink saw and when: the kept titles, each with the number of threshold reads
// made before it was handed over.
struct Trace {
    TitleList kept;
    std::vector<std::pair<Title, long>> events;
};

template <typename Pass>
Trace Traced(const Pass& pass, const TitleList& titles, const std::function<Threshold(long)>& thresholdAt) {
    Trace trace;
    long asked = 0;
    trace.kept = pass(
        titles, [&] { return thresholdAt(asked++); },
        [&](const Title& title) { trace.events.emplace_back(title, asked); });
    return trace;
}

const auto kReference = [](TitleList t, const ThresholdSource& s, const KeptTitleSink& k) {
    return ReferenceDropNearDuplicates(std::move(t), s, k);
};
const auto kEngine = [](TitleList t, const ThresholdSource& s, const KeptTitleSink& k) {
    return DropNearDuplicates(std::move(t), s, k);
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
        }
    }
}

}  // namespace
