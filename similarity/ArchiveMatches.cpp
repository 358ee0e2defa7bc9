#include "similarity/ArchiveMatches.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>

#include "similarity/CachedScorer.h"
#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/FoldedTitles.h"
#include "similarity/SignatureScan.h"
#include "similarity/WorkTeam.h"

// Every archive title takes a turn, in any order and on any thread: it compares itself with
// the input titles it can reach and lowers, for each one it reaches, the input title's
// "first archive title" to its own index when that is smaller. The smallest index that
// reaches a title survives whatever the order, so the result is that of the archive walked
// in order. A title already reached by an earlier archive title is skipped: no later one can
// be its first.

namespace quenfold {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Archive titles per task: small enough for an even finish, large enough to make handing
// them out cheap.
constexpr std::size_t kArchivePerTask = 512;

// The input titles sorted by length (then by index), so that the lengths an archive title
// can reach are one contiguous run, read in order.
struct InputByLength {
    std::vector<std::uint32_t> title;      // input index at each position
    std::vector<std::uint64_t> signature;  // its signature, apart: most pairs end with it
    std::vector<TitleSketch> sketch;       // its sketch
    std::vector<std::size_t> lengthStart;  // first position of each length; one past the end last
};

InputByLength SortByLength(const FoldedTitles& input) {
    InputByLength sorted;
    const std::size_t n = input.size();
    sorted.lengthStart.assign(static_cast<std::size_t>(input.MaxLength()) + 2, 0);
    for (std::size_t k = 0; k < n; ++k) ++sorted.lengthStart[static_cast<std::size_t>(input.Length(k)) + 1];
    for (std::size_t l = 1; l < sorted.lengthStart.size(); ++l) sorted.lengthStart[l] += sorted.lengthStart[l - 1];
    std::vector<std::size_t> next(sorted.lengthStart.begin(), sorted.lengthStart.end() - 1);
    sorted.title.resize(n);
    sorted.signature.resize(n);
    sorted.sketch.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t p = next[static_cast<std::size_t>(input.Length(k))]++;
        sorted.title[p] = static_cast<std::uint32_t>(k);
        sorted.signature[p] = input.Sketch(k).signature;
        sorted.sketch[p] = input.Sketch(k);
    }
    return sorted;
}

void LowerTo(std::atomic<std::size_t>& first, std::size_t archive) {
    std::size_t seen = first.load(std::memory_order_relaxed);
    while (archive < seen && !first.compare_exchange_weak(seen, archive, std::memory_order_relaxed)) {
    }
}

// One thread's scorer and scratch memory.
struct Worker {
    CachedScorer scorer;
    ScorerWorkspace workspace;
    std::vector<std::uint32_t> survivors;  // positions within a run of one length
    std::uint64_t comparisons = 0;
};

}  // namespace

ArchiveMatches FindArchiveMatches(const TitleList& archive, const TitleList& input, Threshold threshold,
                                  unsigned threads, const std::function<void(std::size_t, std::size_t)>& progress) {
    ArchiveMatches result;
    if (archive.empty() || input.empty()) {
        if (progress) progress(archive.size(), archive.size());
        return result;
    }
    WorkTeam team(std::max(1u, threads));
    const FoldedTitles foldedArchive(archive, team);
    const FoldedTitles foldedInput(input, team);
    const InputByLength sorted = SortByLength(foldedInput);
    const std::int32_t longest = std::max(foldedArchive.MaxLength(), foldedInput.MaxLength());
    std::vector<std::int32_t> kmaxByLength;
    for (std::int32_t m = 0; m <= longest; ++m) kmaxByLength.push_back(MaxDistanceReaching(threshold, m));

    // By position in `sorted`: the smallest archive index found to reach the title so far.
    const std::unique_ptr<std::atomic<std::size_t>[]> first(new std::atomic<std::size_t>[input.size()]);
    for (std::size_t p = 0; p < input.size(); ++p) first[p].store(kNone, std::memory_order_relaxed);

    std::vector<Worker> workers(team.size());
    for (Worker& worker : workers) worker.survivors.resize(input.size());
    const std::size_t tasks = (archive.size() + kArchivePerTask - 1) / kArchivePerTask;
    std::atomic<std::size_t> tasksDone{0};
    auto lastProgress = std::chrono::steady_clock::now();
    const std::int32_t longestInput = foldedInput.MaxLength();
    team.ForEachTask(tasks, [&](unsigned member, std::size_t task) {
        Worker& worker = workers[member];
        const std::size_t end = std::min(archive.size(), (task + 1) * kArchivePerTask);
        for (std::size_t a = task * kArchivePerTask; a < end; ++a) {
            const std::int32_t length = foldedArchive.Length(a);
            const TitleSketch& sketch = foldedArchive.Sketch(a);
            // The input lengths within reach: a length gap above the distance limit of the
            // longer length cannot reach the threshold.
            std::int32_t low = length;
            while (low > 0 && length - (low - 1) <= kmaxByLength[static_cast<std::size_t>(length)]) --low;
            std::int32_t high = std::min(length, longestInput);
            while (high < longestInput && (high + 1) - length <= kmaxByLength[static_cast<std::size_t>(high + 1)])
                ++high;
            if (low > longestInput) continue;
            bool scorerReady = false;
            for (std::int32_t later = low; later <= high; ++later) {
                const std::int32_t kmax = kmaxByLength[static_cast<std::size_t>(std::max(length, later))];
                const std::size_t start = sorted.lengthStart[static_cast<std::size_t>(later)];
                const std::size_t stop = sorted.lengthStart[static_cast<std::size_t>(later) + 1];
                // Proven too far on the signatures, then the sketches, before the scorer is
                // set up: each signature bit one title lacks is a unit it lacks, so the bag
                // distance, and with it the distance, is at least their count. Most pairs end
                // with the signatures, which are read in one sweep over the run.
                const std::size_t survivors = SignatureSurvivors(sketch.signature, sorted.signature.data() + start,
                                                                 stop - start, kmax, worker.survivors.data());
                for (std::size_t s = 0; s < survivors; ++s) {
                    const std::size_t p = start + worker.survivors[s];
                    if (first[p].load(std::memory_order_relaxed) < a) continue;
                    if (BagDistanceBound(sketch, sorted.sketch[p]) > kmax) continue;
                    if (!scorerReady) {
                        worker.scorer.Reset(foldedArchive[a], sketch);
                        scorerReady = true;
                    }
                    ++worker.comparisons;
                    const std::int32_t d = worker.scorer.BoundedDistance(foldedInput[sorted.title[p]], sorted.sketch[p],
                                                                         kmax, worker.workspace);
                    if (d <= kmax) LowerTo(first[p], a);
                }
            }
        }
        const std::size_t done = tasksDone.fetch_add(1, std::memory_order_relaxed) + 1;
        if (member == 0 && progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress >= std::chrono::milliseconds(100)) {
                lastProgress = now;
                progress(std::min(archive.size(), done * kArchivePerTask), archive.size());
            }
        }
    });

    for (std::size_t p = 0; p < input.size(); ++p) {
        const std::size_t a = first[p].load(std::memory_order_relaxed);
        if (a != kNone) result.matches.push_back({sorted.title[p], a, 0.0});
    }
    std::sort(result.matches.begin(), result.matches.end(),
              [](const ArchiveMatch& x, const ArchiveMatch& y) { return x.input < y.input; });
    // The scores of the matches, recomputed: the turns kept only who reached whom.
    Worker& worker = workers[0];
    for (ArchiveMatch& match : result.matches) {
        worker.scorer.Reset(foldedArchive[match.archive], foldedArchive.Sketch(match.archive));
        const std::int32_t d = worker.scorer.Distance(foldedInput[match.input], worker.workspace);
        match.score =
            ScoreOfDistance(d, std::max(foldedArchive.Length(match.archive), foldedInput.Length(match.input)));
    }
    for (const Worker& w : workers) result.comparisons += w.comparisons;
    if (progress) progress(archive.size(), archive.size());
    return result;
}

}  // namespace quenfold
