#include "similarity/FixedThresholdPass.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "similarity/CandidateFilters.h"
#include "similarity/DistanceLimit.h"
#include "similarity/DistinctTitles.h"
#include "similarity/ExactRatio.h"
#include "similarity/FoldedTitles.h"
#include "similarity/OrderedTurns.h"
#include "similarity/TurnComparer.h"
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

bool IsRemoved(const RemovedMarks& removed, std::size_t k) { return removed[k].load(std::memory_order_relaxed) != 0; }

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
    std::optional<CandidateFilters> filters = std::nullopt;  // all but ScanOnly
    std::vector<std::uint32_t> present = {};  // ScanOnly: ascending; may still hold titles removed lately
    // The titles' bigrams, for the bound the turns try before comparing; built with the filters.
    std::optional<PairTokens> tokens = std::nullopt;
};

// One thread's comparisons and scratch memory, starting a cache line of its own so that the
// threads' comparison counts do not share one.
class alignas(64) Worker {
public:
    Worker(const FoldedTitles& titles, std::size_t count) : finder_(count), comparer_(titles) {}

    // Fills `hits` with the titles after i, present in the state, that title i reaches, in
    // the order the candidates are visited.
    void Turn(const PassState& state, std::size_t i, std::vector<Hit>& hits) {
        hits.clear();
        comparer_.Start(i);
        const std::int32_t length = state.folded.Length(i);
        const auto reached = [&](std::uint32_t later, std::int32_t distance, NoTag) {
            hits.push_back({later, distance});
        };
        const auto compare = [&](std::uint32_t later, std::int32_t laterLength, bool counted) {
            if (IsRemoved(state.removed, later)) return;
            ++comparisons;
            comparer_.Add(later, laterLength, state.limits(std::max(length, laterLength)), NoTag{}, reached, counted);
        };
        if (state.filters) {
            finder_.Find(*state.filters, i, compare);
        } else {
            const auto from =
                std::upper_bound(state.present.begin(), state.present.end(), static_cast<std::uint32_t>(i));
            for (auto later = from; later != state.present.end(); ++later)
                compare(*later, state.folded.Length(*later), false);
        }
        comparer_.Flush(reached);
    }

    // Returns how many pairs this thread's turns have queued for the scorer.
    std::uint64_t Queued() const { return comparer_.QueuedCount(); }

    // Has the turns try their pairs against the shared bigrams of the titles. Not while a turn runs.
    void UseTokens(const PairTokens& tokens) { comparer_.UseTokens(&tokens); }

    // Returns what this thread's turns that took the length scan cost.
    const ScanRecord& Scans() const { return finder_.Scans(); }

    std::uint64_t comparisons = 0;

private:
    struct NoTag {};

    CandidateFinder finder_;
    TurnComparer<NoTag> comparer_;
};

// The filters are built when more than sqrt(kFewLeftPerTitle x n) titles are left after the
// opening turns: below that, comparing every pair left costs less than building them (about as
// much as a few dozen pairs per title of the list).
constexpr std::size_t kFewLeftPerTitle = 16;

// The titles' bigram tokens are built once the turns with the filters queue this many pairs a
// turn for the scorer: building them costs about one comparison per title, and the bound
// saves a share of the comparisons (on Chinese lists at 80 % under one pair a turn gets that
// far, on English ones hundreds).
constexpr std::uint64_t kQueuedPerTurnForBigrams = 8;

// Returns the pass over the folded titles, run by the team.
PassResult RunOnFolded(const FoldedTitles& folded, Threshold threshold, const PassOptions& options, WorkTeam& team) {
    const std::size_t n = folded.size();
    const unsigned threads = team.size();
    PassState state{.folded = folded,
                    .limits = DistanceLimitTable(threshold, folded.Lengths()),
                    .search = options.search,
                    .removed = RemovedMarks(n)};

    PassResult result;
    // Every pass starts on the plain list: its first turns compare their title with every
    // later title left, and the filters are built only if enough titles are left after them.
    // A turn over the plain list costs about what a scan's turn costs, and at low thresholds,
    // where the first turns remove nearly everything, building the filters would cost more
    // than the whole rest of the pass.
    state.present.resize(n);
    std::iota(state.present.begin(), state.present.end(), 0u);
    std::vector<Worker> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(folded, n);

    // Settles turn i: unless title i was removed by then (its turn, if computed, is
    // discarded), marks the titles it reached that are still present and keeps it. Returns
    // the number of titles settled.
    const auto settle = [&](std::size_t i, const std::vector<Hit>& hits) -> std::size_t {
        if (IsRemoved(state.removed, i)) return 0;
        std::size_t count = 0;
        for (const Hit& hit : hits) {
            if (IsRemoved(state.removed, hit.title)) continue;
            state.removed[hit.title].store(1, std::memory_order_relaxed);
            ++count;
            if (options.recordRemovals) {
                const std::int32_t maxLen = std::max(folded.Length(i), folded.Length(hit.title));
                result.removals.push_back({hit.title, i, ScoreOfDistance(hit.distance, maxLen)});
            }
        }
        result.kept.push_back(i);
        return count + 1;
    };
    OrderedTurns<std::vector<Hit>> turns;
    auto lastProgress = std::chrono::steady_clock::now();
    const auto work = [&](unsigned member) {
        Worker& worker = workers[member];
        turns.Work(
            [&](std::size_t i, std::vector<Hit>& hits) {
                if (!IsRemoved(state.removed, i)) worker.Turn(state, i, hits);
            },
            settle,
            [&](std::size_t claims) {
                if (member != 0 || !options.progress || claims % 8 != 0) return;
                const auto now = std::chrono::steady_clock::now();
                if (now - lastProgress >= std::chrono::milliseconds(100)) {
                    lastProgress = now;
                    options.progress(turns.Settled(), n);
                }
            });
    };

    std::size_t blockBegin = 0;
    std::size_t removedAtCompaction = 0;
    // The opening turns, one at a time on the plain list, for as long as each removes a good
    // share of the titles left.
    const auto isRemoved = [&](std::uint32_t k) { return IsRemoved(state.removed, k); };
    while (!state.present.empty()) {
        const std::uint32_t next = state.present.front();  // every title before it is settled
        const std::size_t before = state.present.size();
        turns.Start(blockBegin, next + std::size_t{1});
        team.Run(work);
        turns.SettleRest(settle);
        blockBegin = next + std::size_t{1};
        std::erase_if(state.present, [&](std::uint32_t k) { return k <= next || isRemoved(k); });
        const std::size_t left = state.present.size();
        // With few titles left, comparing each with every later one costs less than the filters.
        if (options.search == CandidateSearch::ScanOnly || left * left <= kFewLeftPerTitle * n) break;
        if ((before - 1 - left) * 4 < before) {
            state.present.clear();
            state.present.shrink_to_fit();
            state.filters.emplace(folded, state.limits, options.search, team);
            state.filters->Drop(blockBegin, isRemoved);
            break;
        }
    }
    removedAtCompaction = turns.Settled() - result.kept.size();
    const std::size_t openingEnd = blockBegin;
    const auto queuedPairs = [&] {
        std::uint64_t queued = 0;
        for (const Worker& worker : workers) queued += worker.Queued();
        return queued;
    };
    const std::uint64_t queuedInOpening = queuedPairs();
    // Blocks only bound the hits kept at once and space out the compactions of `present`;
    // turns are settled as they finish, so a block's size barely changes the work done.
    const std::size_t blockSize = std::size_t{2048} * threads;
    while (blockBegin < n) {
        // A short first block, after which the window index is weighed: a sixteenth of the
        // list, so that lists of a few hundred long titles are weighed too.
        const std::size_t firstBlock = std::clamp<std::size_t>(n / 16, 16, blockSize / 8);
        const std::size_t blockEnd = std::min(n, blockBegin + (blockBegin == openingEnd ? firstBlock : blockSize));
        turns.Start(blockBegin, blockEnd);
        team.Run(work);
        turns.SettleRest(settle);  // what is left once every turn of the block is done
        blockBegin = blockEnd;

        if (state.filters && blockBegin < n) {
            // The window index pays where the scan leaves many titles, which the first turns tell.
            ScanRecord scans;
            for (const Worker& worker : workers) {
                scans.turns += worker.Scans().turns;
                scans.cost += worker.Scans().cost;
                scans.length += worker.Scans().length;
            }
            state.filters->WeighWindows(scans, team);
        }
        if (state.filters && !state.tokens && blockBegin < n &&
            queuedPairs() - queuedInOpening >= kQueuedPerTurnForBigrams * (blockBegin - openingEnd)) {
            // The bigram bound pays where many pairs a turn reach the scorer (titles of a
            // small alphabet, like English), which the turns with the filters so far tell.
            state.tokens.emplace(folded, team);
            for (Worker& worker : workers) worker.UseTokens(*state.tokens);
        }

        const std::size_t removed = turns.Settled() - result.kept.size();
        const std::size_t held = state.filters ? state.filters->Held() : state.present.size();
        if ((removed - removedAtCompaction) * 8 > held) {
            if (state.filters) {
                state.filters->Drop(blockBegin, isRemoved);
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
    // Equal titles score 100: only a threshold that 100 reaches (every one up to 100, not one
    // above it or a NaN) lets the pass settle repeats with their first.
    if (!ReachesThreshold(ScoreFromRatio(1.0), threshold)) {
        return RunOnFolded(FoldedTitles(titles, team), threshold, options, team);
    }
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
