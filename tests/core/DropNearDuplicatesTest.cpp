/*
 * Tests the near-duplicate pass and its literal reference against a table of cases, and on its own
 * for the order of its callbacks. Each kept title in turn compares against the later titles still
 * left and removes those whose score reaches the threshold. A score equal to the threshold
 * removes, and a threshold with no value removes every title it is asked about. The threshold
 * source is asked once per comparison. The sink is told of each kept title after its turn, and the
 * observer hears each removal with the threshold that applied.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "similarity/DropNearDuplicates.h"

using namespace quenfold;

namespace {

std::u16string Repeat(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

struct PassCase {
    const char* name;
    TitleList titles;
    Threshold threshold;
    TitleList kept;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// The pass and its literal reference on a table of lists whose kept titles the definition fixes.
class PassDefinition : public testing::TestWithParam<PassCase> {};

TEST_P(PassDefinition, KeepsExactlyTheDefinedTitles) {
    const PassCase& c = GetParam();
    EXPECT_EQ(DropNearDuplicates(c.titles, c.threshold), c.kept);
    // The reference takes the threshold as a source called per comparison, and an empty sink.
    EXPECT_EQ(ReferenceDropNearDuplicates(c.titles, [&] { return c.threshold; }, {}), c.kept);
}

// Titles of a given distance against a longer length of 100.
TitleList DistanceOf(std::size_t d) { return {Repeat(u'x', 100), Repeat(u'x', 100 - d) + Repeat(u'y', d)}; }

// Distance 21 of 50 is 58 in exact arithmetic, but the computed score lands just below 58.0, as
// the cases at 58 and 57.99 show.
const std::u16string k29x21y = Repeat(u'x', 29) + Repeat(u'y', 21);
const std::u16string k29x21z = Repeat(u'x', 29) + Repeat(u'z', 21);

INSTANTIATE_TEST_SUITE_P(
    Logic, PassDefinition,
    testing::Values(
        PassCase{"ScoreOfExactly80IsRemovedAt80", {u"abcde", u"abcdx"}, 80.0, {u"abcde"}},
        PassCase{"ScoreOfExactly80IsKeptAt8001", {u"abcde", u"abcdx"}, 80.01, {u"abcde", u"abcdx"}},
        PassCase{"Exact58LandsBelowAndIsKeptAt58", {k29x21y, k29x21z}, 58.0, {k29x21y, k29x21z}},
        PassCase{"Exact58IsRemovedAt5799", {k29x21y, k29x21z}, 57.99, {k29x21y}},
        PassCase{"Distance43Of100IsKeptAt57", DistanceOf(43), 57.0, DistanceOf(43)},
        PassCase{"Distance71Of100IsKeptAt29", DistanceOf(71), 29.0, DistanceOf(71)},
        PassCase{"Distance50Of100IsRemovedAt50", DistanceOf(50), 50.0, {Repeat(u'x', 100)}},
        PassCase{"Distance30Of100IsRemovedAt70", DistanceOf(30), 70.0, {Repeat(u'x', 100)}},
        PassCase{"Distance1Of100IsRemovedAt99", DistanceOf(1), 99.0, {Repeat(u'x', 100)}},
        PassCase{"Distance1Of99IsKeptAt99",
                 {Repeat(u'x', 99), Repeat(u'x', 98) + u"y"},
                 99.0,
                 {Repeat(u'x', 99), Repeat(u'x', 98) + u"y"}},
        PassCase{"EmptyTitlesRemoveLaterEmptyOnes", {u"a", u"", u"b", u"", u""}, 1.0, {u"a", u"", u"b"}},
        PassCase{"EmptyAgainstNonEmptyScoresZero", {u"", u"a"}, 1.0, {u"", u"a"}},
        PassCase{"CaseOnlyDifferencesAreDuplicates",
                 {u"Breaking NEWS", u"breaking news", u"BREAKING news"},
                 99.0,
                 {u"Breaking NEWS"}},
        PassCase{"IdenticalTitlesAreRemovedAt99", {u"标题", u"标题", u"标题"}, 99.0, {u"标题"}},
        // A~B and B~C reach 80, A~C does not: B falls in A's turn and never removes C.
        PassCase{"NonTransitiveChainKeepsAAndC", {u"aaaaa", u"aaaab", u"aaabb"}, 80.0, {u"aaaaa", u"aaabb"}},
        PassCase{"NoValueKeepsOnlyTheFirst", {u"one", u"two", u"", u"three"}, std::nullopt, {u"one"}},
        PassCase{"EmptyListGivesEmptyList", {}, 80.0, {}}, PassCase{"SingleEmptyTitleIsKept", {u""}, 80.0, {u""}}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// Each "ask" marks one comparison. qqqqq has no titles after it, so it is sunk with no ask.
TEST(DropNearDuplicates, SinkSeesEachKeptTitleRightAfterItsLastComparison) {
    const TitleList titles = {u"aaaaa", u"zzzzz", u"aaaab", u"zzzzy", u"qqqqq"};
    std::vector<std::string> events;
    const TitleList kept = DropNearDuplicates(
        titles,
        [&] {
            events.push_back("ask");
            return Threshold{80.0};
        },
        [&](const Title& title) { events.push_back("keep " + std::string(title.begin(), title.end())); });
    EXPECT_EQ(kept, (TitleList{u"aaaaa", u"zzzzz", u"qqqqq"}));
    // aaaaa compares against 4 titles and removes aaaab; zzzzz against 2 and removes zzzzy.
    const std::vector<std::string> expected = {"ask", "ask", "ask",        "ask",       "keep aaaaa",
                                               "ask", "ask", "keep zzzzz", "keep qqqqq"};
    EXPECT_EQ(events, expected);
}

TEST(DropNearDuplicates, ThresholdChangingBetweenTurnsAffectsOnlyLaterComparisons) {
    // In the first turn nothing reaches 99; from the second turn on no value removes all.
    const TitleList titles = {u"first", u"second", u"third", u"fourth"};
    // The sink fires after first's turn and flips the flag. In second's turn the valueless
    // threshold then removes third and fourth.
    bool firstTurnDone = false;
    const TitleList kept = DropNearDuplicates(
        titles, [&]() -> Threshold { return firstTurnDone ? Threshold{} : Threshold{99.0}; },
        [&](const Title&) { firstTurnDone = true; });
    EXPECT_EQ(kept, (TitleList{u"first", u"second"}));
}

TEST(DropNearDuplicates, ThresholdChangingInsideATurnAppliesFromTheNextComparison) {
    // Candidates are visited from the end: the last title is compared at 99 (kept), every
    // comparison after that has no value and removes.
    const TitleList titles = {u"alpha", u"beta", u"gamma", u"delta"};
    int asked = 0;
    const TitleList kept =
        DropNearDuplicates(titles, [&]() -> Threshold { return ++asked == 1 ? Threshold{99.0} : Threshold{}; }, {});
    EXPECT_EQ(kept, (TitleList{u"alpha", u"delta"}));
}

TEST(DropNearDuplicates, ObserverHearsEachRemovalWithItsKeptTitleScoreAndThreshold) {
    // The source answers 80 except for its fourth read, 90. Turn of 0 reads for 5 (0 %),
    // 4 (80 %: removed at 80), 3 (20 %), 2 (100 %: removed at 90), 1 (20 %); turn of 1 reads
    // for 5 (0 %), 3 (100 %: removed at 80). Input positions count, not positions left.
    const TitleList titles = {u"abcde", u"cdxyz", u"ABCDE", u"cdxyz", u"abcdx", u"qqqqq"};
    using Heard = std::tuple<std::size_t, std::size_t, double, Threshold>;
    // Each entry is (removed position, kept-by position, score, threshold in force at that
    // comparison).
    const std::vector<Heard> expected = {{4, 0, 80.0, Threshold{80.0}},
                                         {2, 0, 100.0, Threshold{90.0}},
                                         {3, 1, 100.0, Threshold{80.0}}};
    // The engine and the reference must keep the same titles and report identical removals in the
    // same order.
    for (const bool reference : {false, true}) {
        std::vector<Heard> heard;
        int asked = 0;
        // The source counts its calls; only the fourth call answers 90.
        const ThresholdSource source = [&] { return Threshold{++asked == 4 ? 90.0 : 80.0}; };
        const RemovalObserver observer = [&](const Removal& r, const Threshold& t) {
            heard.emplace_back(r.removed, r.keptBy, r.score, t);
        };
        const TitleList kept = reference ? ReferenceDropNearDuplicates(titles, source, {}, observer)
                                         : DropNearDuplicates(titles, source, {}, observer);
        EXPECT_EQ(kept, (TitleList{u"abcde", u"cdxyz", u"qqqqq"})) << (reference ? "reference" : "engine");
        EXPECT_EQ(heard, expected) << (reference ? "reference" : "engine");
    }
}

// With 80, all three titles are kept; the sink throws on b. The exception reaches the caller and c
// is never sunk, so sunk stays 2.
TEST(DropNearDuplicates, FailureOfTheSinkGoesThroughAndStopsThePass) {
    int sunk = 0;
    const auto run = [&] {
        DropNearDuplicates(
            {u"a", u"b", u"c"}, [] { return Threshold{80.0}; },
            [&](const Title&) {
                if (++sunk == 2) throw std::runtime_error("sink failed");
            });
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(sunk, 2);
}

}  // namespace
