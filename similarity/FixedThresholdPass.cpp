#include "similarity/FixedThresholdPass.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>

#include "similarity/CachedScorer.h"
#include "similarity/CandidateIndex.h"
#include "similarity/DistanceLimit.h"
#include "similarity/DistinctTitles.h"
#include "similarity/ExactRatio.h"
#include "similarity/FoldedTitles.h"
#include "similarity/LengthScan.h"
#include "similarity/WindowIndex.h"
#include "similarity/WorkTeam.h"

// With a fixed threshold, whether a kept title removes a later one depends on the pair alone:
// the outcome of a turn does not depend on the order its candidates are visited, and title k
// is removed exactly by the first kept title before it that reaches it. So the threads take
// turns in list order and compute them at the same time, and the turns are settled in list
// order as they complete. A turn skips the titles already marked removed when it reads them:
// only settled turns mark titles, all of them of earlier titles, which take precedence over
// it; a title it finds that is marked by then stays with the earlier title. A title removed
// before its turn is settled has its turn discarded. The kept titles, and who removed whom,
// are those of the pass walked one turn at a time, for every number of threads.

namespace quenfold {

namespace {

// Removal marks, read and written while turns run; a mark only ever goes from 0 to 1, and a
// stale read costs at most a needless comparison.
using RemovedMarks = std::vector<std::atomic<char>>;

bool IsRemoved(const RemovedMarks& removed, std::size_t k) {
    return removed[k].load(std::memory_order_relaxed) != 0;
}

struct Hit {
    std::uint32_t title;
    std::int32_t distance;
};

// What every thread reads during a block; changed by the calling thread between blocks only,
// except `removed`, which the settling thread marks during a block.
struct PassState {
    const FoldedTitles& folded;
    DistanceLimitTable limits;
    CandidateSearch search;
    RemovedMarks removed;
    std::optional<CandidateIndex> index = std::nullopt;
    std::optional<LengthScan> scan = std::nullopt;
    std::optional<WindowIndex> windows = std::nullopt;
    std::optional<LengthScan> unwindowed = std::nullopt;  // the titles without windows
    std::vector<std::uint32_t> present = {};  // ScanOnly: ascending; may still hold titles removed lately
};

// The means a turn can find its candidates by.
enum class Means { Scan, Index, Windows };

// Chooses for each turn the means that should cost least, from what it reads and from the
// comparisons each means has led to so far on this thread per title read. Costs are counted
// in titles read by the length scan: a posting of an index costs a few (a random read), a
// lookup of the window index a few dozen (a cache miss), a comparison a hundred and more
// (grows with the titles). Only the speed depends on the choice, never the result.
class MeansChooser {
public:
    // Returns the estimated cost of reading `reads` titles or postings by the means, plus
    // `fixed`, for a title of `length` units.
    double Cost(Means means, std::size_t reads, double fixed, std::int32_t length) const {
        const Rates& record = records_[static_cast<int>(means)];
        const double comparison = ComparisonCost(length);
        return fixed + static_cast<double>(reads) * (kReadCost[static_cast<int>(means)] +
                                                     record.compared / record.read * comparison);
    }

    // Records what a turn by the means read and compared. Old turns weigh less and less, so
    // that the rates follow the list.
    void Record(Means means, std::size_t reads, std::uint64_t compared) {
        Rates& record = records_[static_cast<int>(means)];
        record.read = record.read * kKeep + static_cast<double>(reads);
        record.compared = record.compared * kKeep + static_cast<double>(compared);
    }

    static constexpr double kLookupCost = 40.0;
    static constexpr double kIndexReadCost = 3.0;

    // Returns the cost of a comparison with a title of `length` units.
    static double ComparisonCost(std::int32_t length) { return 100.0 + static_cast<double>(length); }

private:
    static constexpr double kReadCost[3] = {1.0, kIndexReadCost, 3.0};
    static constexpr double kKeep = 0.999;
    struct Rates {
        double read;
        double compared;
    };
    // Rates to start from: the scan leaves few titles, the indexes more per posting.
    Rates records_[3] = {{1000.0, 10.0}, {1000.0, 50.0}, {1000.0, 50.0}};
};

// Returns whether the candidate index should cost less than the length scan on a good share
// of the turns, judged on a sample of titles before it is built: a title's prefix units have
// at most as many postings as they have occurrences in the list.
bool IndexPays(const FoldedTitles& folded, const DistanceLimitTable& limits, const LengthScan& scan) {
    const std::size_t n = folded.size();
    constexpr std::size_t kSamples = 64;
    const std::vector<std::uint64_t>& occurrences = folded.UnitOccurrences();
    std::size_t paying = 0;
    std::vector<std::pair<std::uint64_t, char16_t>> units;  // (occurrences, unit) of one title
    for (std::size_t s = 0; s < kSamples; ++s) {
        const std::size_t i = n * s / kSamples;
        const std::int32_t length = folded.Length(i);
        const std::int32_t kmax = limits(length);
        // The index leaves such titles unfiltered.
        if (kmax < 0 || kmax >= length || length > 0xFFFF) continue;
        units.clear();
        for (const char16_t unit : folded[i]) units.emplace_back(occurrences[unit], unit);
        std::sort(units.begin(), units.end());
        // The prefix: the kmax + 1 rarest tokens, each of its units counted once.
        std::uint64_t postings = 0;
        for (std::size_t t = 0; t <= static_cast<std::size_t>(kmax); ++t) {
            if (t == 0 || units[t].second != units[t - 1].second) postings += units[t].first;
        }
        const double after = static_cast<double>(n - 1 - i) / static_cast<double>(n);
        const double visits = static_cast<double>(postings) * after;
        if (MeansChooser::kIndexReadCost * visits * 2 < static_cast<double>(scan.Estimate(i, length))) ++paying;
    }
    return paying * 4 >= kSamples;
}

// One thread's comparisons and scratch memory.
class alignas(64) Worker {
public:
    explicit Worker(std::size_t titles) : walker_(titles), windowWalker_(titles) {}

    // Fills `hits` with the titles after i, present in the state, that title i reaches.
    void Turn(const PassState& state, std::size_t i, std::vector<Hit>& hits) {
        hits.clear();
        // Many turns compare with no title at all: the scorer is set up at the first.
        bool scorerReady = false;
        const std::int32_t length = state.folded.Length(i);
        const auto compare = [&](std::uint32_t later) {
            if (IsRemoved(state.removed, later)) return;
            if (!scorerReady) {
                scorer_.Reset(state.folded[i]);
                scorerReady = true;
            }
            ++comparisons;
            const std::int32_t kmax = state.limits(std::max(length, state.folded.Length(later)));
            const std::int32_t d =
                scorer_.BoundedDistance(state.folded[later], state.folded.Sketch(later), kmax, workspace_);
            if (d <= kmax) hits.push_back({later, d});
        };

        if (state.search == CandidateSearch::ScanOnly) {
            const auto from = std::upper_bound(state.present.begin(), state.present.end(), static_cast<std::uint32_t>(i));
            for (auto later = from; later != state.present.end(); ++later) compare(*later);
            return;
        }
        Means means = Means::Scan;
        std::size_t reads = state.scan->Estimate(i, length);
        double least = chooser_.Cost(Means::Scan, reads, 0.0, length);
        const auto consider = [&](Means other, std::size_t otherReads, double fixed, bool forced) {
            const double cost = chooser_.Cost(other, otherReads, fixed, length);
            if (forced || cost < least) {
                means = other;
                reads = otherReads;
                least = cost;
            }
        };
        if (state.index && state.search != CandidateSearch::WindowsWherePossible) {
            const std::size_t visits = walker_.Prepare(*state.index, state.limits, i, length);
            if (visits != SIZE_MAX) consider(Means::Index, visits, 0.0, state.search == CandidateSearch::IndexWherePossible);
        }
        const double lookups = MeansChooser::kLookupCost * static_cast<double>(length);
        if (state.windows && state.search != CandidateSearch::IndexWherePossible &&
            (state.search == CandidateSearch::WindowsWherePossible || lookups < least)) {
            const std::size_t visits = windowWalker_.Prepare(*state.windows, state.limits, state.folded, i) +
                                       state.unwindowed->Estimate(i, length);
            consider(Means::Windows, visits, lookups, state.search == CandidateSearch::WindowsWherePossible);
        }
        const std::uint64_t before = comparisons;
        switch (means) {
            case Means::Index: walker_.Walk(*state.index, i, state.folded.Sketch(i).signature, compare); break;
            case Means::Windows:
                windowWalker_.Walk(*state.windows, state.folded, i, compare);
                state.unwindowed->Walk(i, length, state.unwindowed->CountsOf(state.folded[i]), compare);
                break;
            case Means::Scan: state.scan->Walk(i, length, state.scan->CountsOf(state.folded[i]), compare); break;
        }
        chooser_.Record(means, reads, comparisons - before);
        if (means == Means::Scan) {
            ++scanTurns;
            scanCost += static_cast<double>(reads) +
                        static_cast<double>(comparisons - before) * MeansChooser::ComparisonCost(length);
            scanLength += static_cast<double>(length);
        }
    }

    std::uint64_t comparisons = 0;
    // The turns that used the length scan: how many, their cost and their titles' lengths.
    std::uint64_t scanTurns = 0;
    double scanCost = 0;
    double scanLength = 0;
    std::exception_ptr failure;

private:
    CachedScorer scorer_;
    ScorerWorkspace workspace_;
    CandidateWalker walker_;
    WindowWalker windowWalker_;
    MeansChooser chooser_;
};

double ScoreOf(std::int32_t d, std::int32_t maxLen) {
    return ScoreFromRatio(maxLen == 0 ? 1.0 : RatioFromDistance(d, maxLen));
}

// Returns the pass over the folded titles, run by the team.
PassResult RunOnFolded(const FoldedTitles& folded, Threshold threshold, const PassOptions& options, WorkTeam& team) {
    const std::size_t n = folded.size();
    const unsigned threads = team.size();
    PassState state{.folded = folded,
                    .limits = DistanceLimitTable(threshold, folded.Lengths()),
                    .search = options.search,
                    .removed = RemovedMarks(n)};

    PassResult result;
    if (options.search == CandidateSearch::ScanOnly) {
        state.present.resize(n);
        std::iota(state.present.begin(), state.present.end(), 0u);
    } else {
        state.scan.emplace(folded, state.limits, team);
        const bool indexes = threshold.has_value() && options.search != CandidateSearch::LengthScanOnly && n > 1;
        if (indexes && (options.search == CandidateSearch::IndexWherePossible ||
                        (options.search == CandidateSearch::Automatic && IndexPays(folded, state.limits, *state.scan)))) {
            state.index.emplace(folded, state.limits, team);
        }
        // The window index pays where the scan leaves many titles, which the first turns tell.
        if (indexes && options.search == CandidateSearch::WindowsWherePossible) {
            state.windows.emplace(folded, state.limits, team);
            if (state.windows->Usable()) {
                state.unwindowed.emplace(*state.scan, state.windows->UnfilteredTitles(), team);
            } else {
                state.windows.reset();
            }
        }
    }
    std::vector<Worker> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(n);

    // The turns of the current block: titles [blockBegin, blockEnd), handed out one by one.
    // A finished turn raises its `done` flag; whoever holds `settling` settles the finished
    // turns from `settledUpTo` on, in list order, while the others go on with later turns.
    std::size_t blockBegin = 0;
    std::size_t blockEnd = 0;
    // Each on a cache line of its own, so that threads taking turns and settling them do
    // not slow each other down.
    alignas(64) std::atomic<std::size_t> nextTurn{0};
    alignas(64) std::atomic<std::size_t> settledUpTo{0};
    std::atomic<std::size_t> settledCount{0};  // titles kept or removed so far
    alignas(64) std::atomic<bool> settling{false};
    std::vector<std::vector<Hit>> hits;
    std::unique_ptr<std::atomic<char>[]> done;
    std::size_t doneSize = 0;
    const auto settleReady = [&] {
        std::size_t i = settledUpTo.load(std::memory_order_relaxed);
        std::size_t count = settledCount.load(std::memory_order_relaxed);
        for (; i < blockEnd && done[i - blockBegin].load(std::memory_order_acquire) != 0; ++i) {
            // A title removed by now has its turn, if computed, discarded.
            if (!IsRemoved(state.removed, i)) {
                for (const Hit& hit : hits[i - blockBegin]) {
                    if (IsRemoved(state.removed, hit.title)) continue;
                    state.removed[hit.title].store(1, std::memory_order_relaxed);
                    ++count;
                    if (options.recordRemovals) {
                        const std::int32_t maxLen = std::max(folded.Length(i), folded.Length(hit.title));
                        result.removals.push_back({hit.title, i, ScoreOf(hit.distance, maxLen)});
                    }
                }
                result.kept.push_back(i);
                ++count;
            }
            // Published at once, so that other threads' turns skip the titles just removed.
            settledUpTo.store(i + 1, std::memory_order_relaxed);
            settledCount.store(count, std::memory_order_relaxed);
        }
    };
    // Settles what is ready unless another thread is at it. The check runs again after
    // letting go, so a turn that finished while the settling thread was letting go does not
    // wait for the next one (all sequentially consistent, as the `done` stores are).
    const auto trySettle = [&] {
        for (;;) {
            // Nothing to settle while the next turn in line is not done: its thread settles.
            const std::size_t first = settledUpTo.load();
            if (first >= blockEnd || done[first - blockBegin].load() == 0) return;
            if (settling.exchange(true)) return;
            settleReady();
            settling.store(false);
        }
    };
    std::atomic<bool> failed{false};
    // Turns are claimed a few consecutive ones at a time, so that the threads seldom write to
    // the same cache lines (the counter, the `done` flags, the hit lists): every line that
    // moves between cores costs a good part of a microsecond on a busy machine.
    constexpr std::size_t kTurnsPerClaim = 8;
    auto lastProgress = std::chrono::steady_clock::now();
    const auto runTurns = [&](Worker& worker, bool calling) {
        try {
            for (std::size_t claims = 1;; ++claims) {
                const std::size_t first = nextTurn.fetch_add(kTurnsPerClaim, std::memory_order_relaxed);
                if (first >= blockEnd || failed.load(std::memory_order_relaxed)) break;
                const std::size_t last = std::min(first + kTurnsPerClaim, blockEnd);
                // A thread whose turns are next in line settles them as it goes; the others
                // try once their turns are done, so that they rarely read what it writes.
                const bool next = settledUpTo.load() == first;
                for (std::size_t i = first; i < last; ++i) {
                    if (!IsRemoved(state.removed, i)) worker.Turn(state, i, hits[i - blockBegin]);
                    done[i - blockBegin].store(1);
                    if (next) trySettle();
                }
                trySettle();
                if (calling && options.progress && claims % 8 == 0) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now - lastProgress >= std::chrono::milliseconds(100)) {
                        lastProgress = now;
                        options.progress(settledCount.load(std::memory_order_relaxed), n);
                    }
                }
            }
        } catch (...) {
            worker.failure = std::current_exception();
            failed.store(true);
        }
    };

    std::size_t removedAtCompaction = 0;
    bool windowsWeighed = false;  // whether the first block's scan turns were weighed
    // Blocks only bound the hits kept at once and space out the compactions of `present`;
    // turns are settled as they finish, so a block's size barely changes the work done.
    const std::size_t blockSize = std::size_t{2048} * threads;
    while (blockBegin < n) {
        // A short first block, after which the window index is weighed.
        blockEnd = std::min(n, blockBegin + (windowsWeighed ? blockSize : blockSize / 8));
        const std::size_t size = blockEnd - blockBegin;
        if (hits.size() < size) hits.resize(size);
        if (doneSize < size) {
            done = std::make_unique<std::atomic<char>[]>(size);
            doneSize = size;
        }
        for (std::size_t t = 0; t < size; ++t) done[t].store(0, std::memory_order_relaxed);
        nextTurn.store(blockBegin, std::memory_order_relaxed);
        team.Run([&](unsigned member) { runTurns(workers[member], member == 0); });
        for (Worker& worker : workers) {
            if (worker.failure) std::rethrow_exception(worker.failure);
        }
        settleReady();  // what is left once every turn of the block is done
        blockBegin = blockEnd;

        if (!windowsWeighed && state.search == CandidateSearch::Automatic && threshold.has_value() && blockBegin < n) {
            windowsWeighed = true;
            double turns = 0;
            double cost = 0;
            double length = 0;
            for (const Worker& worker : workers) {
                turns += static_cast<double>(worker.scanTurns);
                cost += worker.scanCost;
                length += worker.scanLength;
            }
            if (turns > 0 && cost > 2 * MeansChooser::kLookupCost * length) {
                state.windows.emplace(folded, state.limits, team);
                if (state.windows->Usable()) {
                    state.unwindowed.emplace(*state.scan, state.windows->UnfilteredTitles(), team);
                } else {
                    state.windows.reset();
                }
            }
        }

        const std::size_t removed = settledCount.load(std::memory_order_relaxed) - result.kept.size();
        const std::size_t held = state.scan ? state.scan->size() : state.present.size();
        if ((removed - removedAtCompaction) * 8 > held) {
            const auto isRemoved = [&](std::uint32_t k) { return IsRemoved(state.removed, k); };
            if (state.scan) {
                state.scan->Drop(blockBegin, isRemoved);
                if (state.unwindowed) state.unwindowed->Drop(blockBegin, isRemoved);
            } else {
                std::erase_if(state.present, [&](std::uint32_t k) { return isRemoved(k) || k < blockBegin; });
            }
            removedAtCompaction = removed;
        }
    }
    if (options.progress) options.progress(n, n);

    for (const Worker& worker : workers) result.comparisons += worker.comparisons;
    std::sort(result.removals.begin(), result.removals.end(),
              [](const Removal& a, const Removal& b) { return a.removed < b.removed; });
    return result;
}

}  // namespace

PassResult RunFixedThresholdPass(const TitleList& titles, Threshold threshold, const PassOptions& options) {
    const std::size_t n = titles.size();
    // Short lists run on the calling thread alone: handing out their turns would cost more
    // than the turns themselves.
    constexpr std::size_t kMinTitlesForThreads = 4096;
    // One team for the whole pass: its helpers stay on their cores from one step to the next.
    WorkTeam team(n < kMinTitlesForThreads ? 1u : std::max(1u, options.threads));
    const DistinctTitles distinct(titles, team);
    if (!distinct.AnyRepeats()) return RunOnFolded(FoldedTitles(titles, team), threshold, options, team);

    // The pass runs over the first title of each group of equal titles; the repeats are
    // settled with their firsts afterwards (see DistinctTitles).
    const std::vector<std::uint32_t>& firsts = distinct.Firsts();
    PassOptions firstsOptions = options;
    if (options.progress) {
        firstsOptions.progress = [&](std::size_t settled, std::size_t total) {
            options.progress(total == 0 ? n : settled * n / total, n);
        };
    }
    const PassResult ofFirsts = RunOnFolded(FoldedTitles(titles, firsts, team), threshold, firstsOptions, team);

    PassResult result;
    result.comparisons = ofFirsts.comparisons;
    std::vector<char> kept(firsts.size(), 0);
    for (const std::size_t group : ofFirsts.kept) kept[group] = 1;
    std::vector<const Removal*> removalOf;  // by group, for the removed ones
    if (options.recordRemovals) {
        removalOf.assign(firsts.size(), nullptr);
        for (const Removal& removal : ofFirsts.removals) removalOf[removal.removed] = &removal;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t group = distinct.GroupOf(k);
        const std::uint32_t first = firsts[group];
        if (kept[group] != 0 && first == k) {
            result.kept.push_back(k);
        } else if (options.recordRemovals && kept[group] != 0) {
            result.removals.push_back({k, first, ScoreFromRatio(1.0)});  // the same text scores 100
        } else if (options.recordRemovals) {
            const Removal& removal = *removalOf[group];
            result.removals.push_back({k, firsts[removal.keptBy], removal.score});
        }
    }
    return result;
}

}  // namespace quenfold
