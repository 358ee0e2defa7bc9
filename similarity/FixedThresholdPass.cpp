#include "similarity/FixedThresholdPass.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <numeric>
#include <optional>
#include <thread>

#include "similarity/CachedScorer.h"
#include "similarity/CandidateIndex.h"
#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/FoldedTitles.h"

// With a fixed threshold, whether a kept title removes a later one depends on the pair alone:
// the outcome of a turn does not depend on the order its candidates are visited, and title k
// is removed exactly by the first kept title before it that reaches it. So the turns of a
// block of consecutive titles can be computed at the same time, each against the titles
// present when the block starts, and then settled in list order: a title removed by an
// earlier title of the block has its turn discarded, and a candidate it found that is already
// removed stays removed by the earlier title. The kept titles, and who removed whom, are those
// of the pass walked one turn at a time, for every number of threads.

namespace quenfold {

namespace {

struct Hit {
    std::uint32_t title;
    std::int32_t distance;
};

// What every thread reads during a block; changed by the calling thread between blocks only.
struct PassState {
    const FoldedTitles& folded;
    std::vector<std::int32_t> kmaxByLength;
    std::optional<CandidateIndex> index;
    CandidateSearch search;
    std::vector<char> removed;
    std::vector<std::uint32_t> present;  // ascending; may still hold titles removed lately
};

// One thread's comparisons and scratch memory.
class alignas(64) Worker {
public:
    explicit Worker(std::size_t titles) : walker_(titles) {}

    // Fills `hits` with the titles after i, present in the state, that title i reaches.
    void Turn(const PassState& state, const TitleList& titles, std::size_t i, std::vector<Hit>& hits) {
        hits.clear();
        scorer_.Reset(titles[i]);
        const std::int32_t length = state.folded.Length(i);
        const auto consider = [&](std::uint32_t later) {
            if (state.removed[later] != 0) return;
            ++comparisons;
            const std::int32_t kmax = state.kmaxByLength[std::max(length, state.folded.Length(later))];
            const std::int32_t d =
                scorer_.BoundedDistance(state.folded[later], state.folded.Sketch(later), kmax, workspace_);
            if (d <= kmax) hits.push_back({later, d});
        };

        const auto scanFrom = static_cast<std::size_t>(
            std::upper_bound(state.present.begin(), state.present.end(), static_cast<std::uint32_t>(i)) -
            state.present.begin());
        const std::size_t scanCount = state.present.size() - scanFrom;
        bool useIndex = false;
        if (state.index && state.search != CandidateSearch::ScanOnly) {
            const std::size_t visits = walker_.Prepare(*state.index, state.kmaxByLength, i, length);
            useIndex = visits != SIZE_MAX &&
                       (state.search == CandidateSearch::IndexWherePossible || visits < scanCount);
        }
        if (useIndex) {
            walker_.Walk(*state.index, i, state.folded.Sketch(i).signature, consider);
        } else {
            for (std::size_t p = scanFrom; p < state.present.size(); ++p) consider(state.present[p]);
        }
    }

    std::uint64_t comparisons = 0;
    std::exception_ptr failure;

private:
    CachedScorer scorer_;
    ScorerWorkspace workspace_;
    CandidateWalker walker_;
};

double ScoreOf(std::int32_t d, std::int32_t maxLen) {
    return ScoreFromRatio(maxLen == 0 ? 1.0 : RatioFromDistance(d, maxLen));
}

}  // namespace

PassResult RunFixedThresholdPass(const TitleList& titles, Threshold threshold, const PassOptions& options) {
    const std::size_t n = titles.size();
    // Short lists run on the calling thread alone: handing out their turns would cost more
    // than the turns themselves.
    constexpr std::size_t kMinTitlesForThreads = 4096;
    const unsigned threads = n < kMinTitlesForThreads ? 1u : std::max(1u, options.threads);
    const FoldedTitles folded(titles, threads);
    PassState state{folded, {}, std::nullopt, options.search, std::vector<char>(n, 0), {}};
    for (std::int32_t m = 0; m <= folded.MaxLength(); ++m) {
        state.kmaxByLength.push_back(MaxDistanceReaching(threshold, m));
    }

    state.present.resize(n);
    std::iota(state.present.begin(), state.present.end(), 0u);

    PassResult result;
    if (threshold.has_value() && options.search != CandidateSearch::ScanOnly && n > 1) {
        state.index.emplace(folded, state.kmaxByLength, threads);
    }
    std::vector<Worker> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(n);

    // The turns of the current block: titles [blockBegin, blockEnd), handed out one by one.
    std::size_t blockBegin = 0;
    std::size_t blockEnd = 0;
    std::atomic<std::size_t> nextTurn{0};
    std::vector<std::vector<Hit>> hits;
    bool stopping = false;
    const auto runTurns = [&](Worker& worker) {
        try {
            for (;;) {
                const std::size_t i = nextTurn.fetch_add(1, std::memory_order_relaxed);
                if (i >= blockEnd) break;
                if (state.removed[i] == 0) worker.Turn(state, titles, i, hits[i - blockBegin]);
            }
        } catch (...) {
            worker.failure = std::current_exception();
            nextTurn.store(blockEnd, std::memory_order_relaxed);
        }
    };

    std::barrier sync(static_cast<std::ptrdiff_t>(threads));
    std::vector<std::thread> helpers;
    // Stops and joins the helper threads on every way out, a failure included; they are
    // waiting for the next block whenever the calling thread is outside a block.
    struct Stopper {
        bool& stopping;
        std::barrier<>& sync;
        std::vector<std::thread>& helpers;
        ~Stopper() {
            if (helpers.empty()) return;
            stopping = true;
            sync.arrive_and_wait();
            for (std::thread& helper : helpers) helper.join();
        }
    } stopper{stopping, sync, helpers};
    for (unsigned t = 1; t < threads; ++t) {
        helpers.emplace_back([&, t] {
            for (;;) {
                sync.arrive_and_wait();
                if (stopping) return;
                runTurns(workers[t]);
                sync.arrive_and_wait();
            }
        });
    }

    std::size_t settled = 0;
    std::size_t removedSinceCompaction = 0;
    std::size_t blockSize = threads;  // grows while few turns of a block turn out wasted
    auto lastProgress = std::chrono::steady_clock::now();
    while (blockBegin < n) {
        blockEnd = std::min(n, blockBegin + blockSize);
        if (hits.size() < blockEnd - blockBegin) hits.resize(blockEnd - blockBegin);
        nextTurn.store(blockBegin, std::memory_order_relaxed);
        if (!helpers.empty()) sync.arrive_and_wait();
        runTurns(workers[0]);
        if (!helpers.empty()) sync.arrive_and_wait();
        for (Worker& worker : workers) {
            if (worker.failure) std::rethrow_exception(worker.failure);
        }

        // Settle the block in list order.
        std::size_t computed = 0;
        std::size_t wasted = 0;
        for (std::size_t i = blockBegin; i < blockEnd; ++i) {
            if (state.removed[i] != 0) {
                // Removed before the block (never computed) or within it (turn discarded).
                continue;
            }
            ++computed;
            for (const Hit& hit : hits[i - blockBegin]) {
                if (state.removed[hit.title] != 0) continue;
                state.removed[hit.title] = 1;
                ++settled;
                ++removedSinceCompaction;
                if (hit.title < blockEnd) ++wasted;
                if (options.recordRemovals) {
                    const std::int32_t maxLen = std::max(folded.Length(i), folded.Length(hit.title));
                    result.removals.push_back({hit.title, i, ScoreOf(hit.distance, maxLen)});
                }
            }
            result.kept.push_back(i);
            ++settled;
        }
        blockBegin = blockEnd;
        if (threads > 1) {
            if (wasted * 8 <= computed) {
                blockSize = std::min<std::size_t>(blockSize * 2, 4096 * threads);
            } else if (wasted * 4 > computed) {
                blockSize = std::max<std::size_t>(threads, blockSize / 2);
            }
        }

        if (removedSinceCompaction * 8 > state.present.size()) {
            std::erase_if(state.present, [&](std::uint32_t k) { return state.removed[k] != 0 || k < blockBegin; });
            removedSinceCompaction = 0;
        }
        if (options.progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress >= std::chrono::milliseconds(100)) {
                lastProgress = now;
                options.progress(settled, n);
            }
        }
    }
    if (options.progress) options.progress(n, n);

    for (const Worker& worker : workers) result.comparisons += worker.comparisons;
    std::sort(result.removals.begin(), result.removals.end(),
              [](const Removal& a, const Removal& b) { return a.removed < b.removed; });
    return result;
}

}  // namespace quenfold
