#include "similarity/DropNearDuplicates.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>

#include "similarity/CandidateFilters.h"
#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/FoldedTitles.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/TurnComparer.h"

namespace quenfold {

TitleList ReferenceDropNearDuplicates(TitleList titles, const ThresholdSource& threshold, const KeptTitleSink& sink,
                                      const RemovalObserver& observer) {
    const std::size_t n = titles.size();
    // Input positions of the titles still present, for the observer.
    std::vector<std::size_t> inputIndex(observer ? n : 0);
    std::iota(inputIndex.begin(), inputIndex.end(), std::size_t{0});
    std::size_t i = 0;
    for (std::size_t turn = 0; turn < n; ++turn) {
        // The range is fixed before any deletion; candidates are visited from the end, so
        // deleting one never moves a candidate still to be visited.
        const std::size_t count = titles.size();
        for (std::size_t k = count; k-- > i + 1;) {
            const double score = ScoreFromRatio(SimilarityRatio(titles[i], titles[k], true));
            const Threshold t = threshold();
            if (ReachesThreshold(score, t)) {
                titles.erase(titles.begin() + static_cast<std::ptrdiff_t>(k));
                if (observer) {
                    observer(Removal{inputIndex[k], inputIndex[i], score}, t);
                    inputIndex.erase(inputIndex.begin() + static_cast<std::ptrdiff_t>(k));
                }
            }
        }
        if (i >= titles.size()) break;
        if (sink) sink(titles[i]);
        ++i;
    }
    return titles;
}

namespace {

// Lists from this size on may use the candidate filters.
constexpr std::size_t kIndexMinTitles = 2048;
// Turns in a row that must start with the same threshold before filters are built for it.
constexpr int kStableTurnsBeforeIndex = 8;
// Lists from this size on build their filters beside the turns, not within one: a build
// takes about 2 µs a title, and the window's events wait while a turn runs. Shorter lists
// build theirs within a turn, which costs them less.
constexpr std::size_t kBuildBesideTitles = 131072;
// How long a turn waits for such a build before it compares every later title: a few turns
// of that cost more than the wait, and the window still handles its events every few turns.
constexpr std::chrono::milliseconds kBuildWait{10};
// Turns with the filters after which the window index is weighed.
constexpr std::size_t kTurnsBeforeWindows = 256;

// The candidate filters of the list for one threshold, with the distance limits they read.
// Held on the heap, so the filters' reference to the limits stays valid.
struct ThresholdFilters {
    ThresholdFilters(const FoldedTitles& folded, const Threshold& t) : threshold(t), limits(t, folded.Lengths()) {
        WorkTeam alone(1);
        filters.emplace(folded, limits, CandidateSearch::Automatic, alone);
    }
    Threshold threshold;
    DistanceLimitTable limits;
    std::optional<CandidateFilters> filters;
};

// Starts building the filters for threshold t: on a thread of their own for a long list,
// here (already built on return) for a shorter one or when the system starts no thread.
std::future<std::unique_ptr<ThresholdFilters>> StartFilters(const FoldedTitles& folded, const Threshold& t) {
    if (folded.size() >= kBuildBesideTitles) {
        try {
            return std::async(std::launch::async,
                              [&folded, t] { return std::make_unique<ThresholdFilters>(folded, t); });
        } catch (const std::system_error&) {
        }
    }
    std::promise<std::unique_ptr<ThresholdFilters>> built;
    built.set_value(std::make_unique<ThresholdFilters>(folded, t));
    return built.get_future();
}

}  // namespace

// The same walk on the cached scorer. A comparison reaches the threshold exactly when the
// distance is at most MaxDistanceReaching(threshold, maxLen), so the threshold read for a
// comparison decides it through its own distance limit, and the scorer may stop as soon as
// the distance is known to be past it.
//
// On long lists, once turns keep starting with the same threshold, candidate filters are
// built for it (CandidateFilters: the length scan and the indexes); on very long lists on a
// thread of their own while the turns go on without them, from the first turn after the
// build ends. The first comparison of every turn is always made and reads the threshold in force; when it is the
// filters', the turn compares only the candidates they leave (in the same order, from the end), asking the source
// before each, and skips the pairs they prove below that threshold without asking. A read that answers another
// threshold ends the skipping: from that candidate on the turn compares every title, as the definition does. So a
// threshold that changes between turns (the window's editor changes only while the sink lets events run) gives exactly
// the definition's result.
TitleList DropNearDuplicates(TitleList titles, const ThresholdSource& threshold, const KeptTitleSink& sink,
                             const RemovalObserver& observer) {
    const FoldedTitles folded(titles);
    // The titles still present, as indices into `titles`, in list order, and some removed
    // ones: a title removed in a turn stays in `present`, flagged in `removed`, until such
    // titles make up a quarter of those after the current turn. Erasing them after every
    // turn that removes one would move the rest of the list each time.
    std::vector<std::uint32_t> present(titles.size());
    std::iota(present.begin(), present.end(), 0u);
    std::vector<char> removed(titles.size(), 0);
    std::size_t staleAfterTurn = 0;            // removed titles still in `present` after position i
    TurnComparer<Threshold> comparer(folded);  // each pair with the threshold it was read under
    DistanceLimits limits;

    WorkTeam alone(1);
    // The filters the turns use, and those being built. Building them for a million titles
    // takes seconds, and the window's events wait while the pass runs on its thread, so on
    // very long lists they are built on another thread while the turns go on comparing every
    // later title. Declared after `folded`, which the build reads, so that a pass that fails
    // waits for the build before `folded` goes.
    std::unique_ptr<ThresholdFilters> inUse;
    std::future<std::unique_ptr<ThresholdFilters>> building;
    CandidateFilters* filters = nullptr;
    std::optional<CandidateFinder> finder;
    Threshold indexThreshold;
    std::size_t turnsWithFilters = 0;
    std::size_t removedSinceDrop = 0;
    Threshold lastTurnStart;
    int stableTurns = 0;
    std::vector<std::uint32_t> candidates;

    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::uint32_t kept = present[i];
        if (removed[kept] != 0) {
            --staleAfterTurn;
            continue;
        }
        comparer.Start(kept);
        // Removes a later title that title `kept` reached under threshold t. Nothing in a turn
        // reads the marks it sets, so they may wait for a batch.
        const auto reached = [&](std::uint32_t later, std::int32_t distance, const Threshold& t) {
            removed[later] = 1;
            ++staleAfterTurn;
            ++removedSinceDrop;
            if (observer) {
                const std::int32_t maxLen = std::max(folded.Length(kept), folded.Length(later));
                observer(Removal{later, kept, ScoreOfDistance(distance, maxLen)}, t);
            }
        };
        // Compares title `kept` with the later title `later` under threshold t.
        const auto compare = [&](std::uint32_t later, const Threshold& t) {
            const std::int32_t maxLen = std::max(folded.Length(kept), folded.Length(later));
            const std::int32_t kmax = limits.Get(t, maxLen);
            // Every edit changes the length by one at most, so the distance is at least the
            // difference of the lengths. Checked here first, apart from the sketches: a scan
            // meets many titles that their lengths alone put out of reach.
            if (std::abs(folded.Length(kept) - folded.Length(later)) > kmax) return;
            comparer.Add(later, folded.Length(later), kmax, t, reached);
        };
        // Compares every title still present below position k down to i + 1, asking before each.
        const auto scanBelow = [&](std::size_t k) {
            while (k-- > i + 1) {
                if (removed[present[k]] == 0) compare(present[k], threshold());
            }
        };
        // Compares the title at position k (still present) under `first`, already read, then
        // every title below it.
        const auto scanFrom = [&](std::size_t k, Threshold first) {
            compare(present[k], first);
            scanBelow(k);
        };

        if (present.size() > i + 1) {
            const std::size_t last = present.size() - 1;
            const Threshold t = threshold();
            compare(present[last], t);

            if (titles.size() >= kIndexMinTitles && t.has_value()) {
                stableTurns = SameThreshold(t, lastTurnStart) ? stableTurns + 1 : 1;
                const bool current = filters != nullptr && SameThreshold(t, indexThreshold);
                // One build at a time: one for another threshold is taken when it ends and
                // replaced by the next build.
                if (!current && !building.valid() && stableTurns >= kStableTurnsBeforeIndex &&
                    last - i >= kIndexMinTitles) {
                    building = StartFilters(folded, t);
                }
                // Filters built by now serve this turn already.
                if (building.valid() && building.wait_for(kBuildWait) == std::future_status::ready) {
                    inUse = building.get();
                    filters = &*inUse->filters;
                    indexThreshold = inUse->threshold;
                    finder.emplace(titles.size());
                    turnsWithFilters = 0;
                }
            }
            lastTurnStart = t;

            const bool narrowed = last > i + 1 && filters && SameThreshold(t, indexThreshold);
            if (narrowed) {
                if (++turnsWithFilters == kTurnsBeforeWindows) filters->WeighWindows(finder->Scans(), alone);
                candidates.clear();
                finder->Find(*filters, kept, [&](std::uint32_t later, std::int32_t, bool) {
                    if (later < present[last] && removed[later] == 0) candidates.push_back(later);
                });
                std::sort(candidates.begin(), candidates.end(), std::greater<>());
                for (const std::uint32_t later : candidates) {
                    const Threshold next = threshold();
                    if (!SameThreshold(next, indexThreshold)) {
                        // Only here does the turn need the candidate's position.
                        const auto k = static_cast<std::size_t>(
                            std::lower_bound(present.begin(), present.end(), later) - present.begin());
                        scanFrom(k, next);
                        break;
                    }
                    compare(later, next);
                }
            }
            if (!narrowed) scanBelow(last);
            comparer.Flush(reached);
        }

        // The last entry is always a title still present, so the next turn starts there.
        while (present.size() > i + 1 && removed[present.back()] != 0) {
            present.pop_back();
            --staleAfterTurn;
        }
        if (staleAfterTurn > 0 && staleAfterTurn * 4 >= present.size() - i - 1) {
            present.erase(std::remove_if(present.begin() + static_cast<std::ptrdiff_t>(i) + 1, present.end(),
                                         [&](std::uint32_t k) { return removed[k] != 0; }),
                          present.end());
            staleAfterTurn = 0;
        }
        // The filters' scans drop the removed titles now and then, so that turns stop reading them.
        if (filters && removedSinceDrop * 8 > filters->Held()) {
            filters->Drop(kept + std::size_t{1}, [&](std::uint32_t k) { return removed[k] != 0; });
            removedSinceDrop = 0;
        }
        if (sink) sink(titles[kept]);
    }

    TitleList result;
    result.reserve(present.size() - staleAfterTurn);
    for (const std::uint32_t k : present) {
        if (removed[k] == 0) result.push_back(std::move(titles[k]));
    }
    return result;
}

TitleList DropNearDuplicates(TitleList titles, Threshold threshold) {
    return DropNearDuplicates(std::move(titles), [threshold] { return threshold; }, {});
}

}  // namespace quenfold
