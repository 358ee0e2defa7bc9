#include "similarity/DropNearDuplicates.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <numeric>
#include <optional>

#include "similarity/CachedScorer.h"
#include "similarity/CandidateIndex.h"
#include "similarity/DistanceLimit.h"
#include "similarity/ExactRatio.h"
#include "similarity/FoldedTitles.h"
#include "similarity/SimilarityRatio.h"

namespace quenfold {

TitleList ReferenceDropNearDuplicates(TitleList titles, const ThresholdSource& threshold,
                                      const KeptTitleSink& sink) {
    const std::size_t n = titles.size();
    std::size_t i = 0;
    for (std::size_t turn = 0; turn < n; ++turn) {
        // The range is fixed before any deletion; candidates are visited from the end, so
        // deleting one never moves a candidate still to be visited.
        const std::size_t count = titles.size();
        for (std::size_t k = count; k-- > i + 1;) {
            const double score = ScoreFromRatio(SimilarityRatio(titles[i], titles[k], true));
            if (ReachesThreshold(score, threshold())) {
                titles.erase(titles.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        if (i >= titles.size()) break;
        if (sink) sink(titles[i]);
        ++i;
    }
    return titles;
}

namespace {

// Lists from this size on may use the candidate index.
constexpr std::size_t kIndexMinTitles = 2048;
// Turns in a row that must start with the same threshold before an index is built for it.
constexpr int kStableTurnsBeforeIndex = 8;

bool SameThreshold(const Threshold& a, const Threshold& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

}  // namespace

// The same walk on the cached scorer. A comparison reaches the threshold exactly when the
// distance is at most MaxDistanceReaching(threshold, maxLen), so the threshold read for a
// comparison decides it through its own distance limit, and the scorer may stop as soon as
// the distance is known to be past it.
//
// On long lists, once turns keep starting with the same threshold, a candidate index is
// built for it. The first comparison of every turn is always made and reads the threshold
// in force; when it is the index's, the turn compares only the candidates the index leaves
// (in the same order, from the end), asking the source before each, and skips the pairs the
// index proves below that threshold without asking. A read that answers another threshold
// ends the skipping: from that candidate on the turn compares every title, as the
// definition does. So a threshold that changes between turns (the window's editor changes
// only while the sink lets events run) gives exactly the definition's result.
TitleList DropNearDuplicates(TitleList titles, const ThresholdSource& threshold,
                             const KeptTitleSink& sink) {
    const FoldedTitles folded(titles);
    // The titles still present, as indices into `titles`, in list order.
    std::vector<std::uint32_t> present(titles.size());
    std::iota(present.begin(), present.end(), 0u);
    std::vector<char> removed(titles.size(), 0);
    CachedScorer scorer;
    ScorerWorkspace workspace;
    DistanceLimits limits;

    std::optional<CandidateIndex> index;
    std::optional<CandidateWalker> walker;
    Threshold indexThreshold;
    std::vector<std::int32_t> indexLimits;
    Threshold lastTurnStart;
    int stableTurns = 0;
    std::vector<std::uint32_t> candidates;
    constexpr std::size_t kBatch = 32;
    std::vector<LaterComparison> batch;
    std::vector<std::uint32_t> batchTitles;

    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::uint32_t kept = present[i];
        scorer.Reset(titles[kept]);
        bool anyRemoved = false;
        // Compares the queued later titles with title `kept`. Nothing in a turn reads the
        // marks it sets, so they may wait for a batch.
        const auto flush = [&] {
            scorer.BoundedDistances(batch, workspace);
            for (std::size_t b = 0; b < batch.size(); ++b) {
                if (batch[b].distance <= batch[b].kmax) {
                    removed[batchTitles[b]] = 1;
                    anyRemoved = true;
                }
            }
            batch.clear();
            batchTitles.clear();
        };
        // Compares title `kept` with the later title at position k under threshold t.
        const auto compare = [&](std::size_t k, const Threshold& t) {
            const std::uint32_t later = present[k];
            const std::int32_t maxLen = std::max(folded.Length(kept), folded.Length(later));
            const std::int32_t kmax = limits.Get(t, maxLen);
            if (scorer.ClearlyBeyond(folded[later], folded.Sketch(later), kmax)) return;
            batch.push_back({folded[later], &folded.Sketch(later), kmax, 0});
            batchTitles.push_back(later);
            if (batch.size() == kBatch) flush();
        };
        // Compares every title from position k down to i + 1, asking before each; the first
        // comparison uses `first`, already read.
        const auto scanFrom = [&](std::size_t k, Threshold first) {
            compare(k, first);
            while (k-- > i + 1) compare(k, threshold());
        };

        if (present.size() > i + 1) {
            const std::size_t last = present.size() - 1;
            const Threshold t = threshold();
            compare(last, t);

            if (titles.size() >= kIndexMinTitles && t.has_value()) {
                stableTurns = SameThreshold(t, lastTurnStart) ? stableTurns + 1 : 1;
                const bool current = index && SameThreshold(t, indexThreshold);
                if (!current && stableTurns >= kStableTurnsBeforeIndex && last - i >= kIndexMinTitles) {
                    indexThreshold = t;
                    indexLimits.clear();
                    for (std::int32_t m = 0; m <= folded.MaxLength(); ++m) {
                        indexLimits.push_back(MaxDistanceReaching(t, m));
                    }
                    index.emplace(folded, indexLimits);
                    walker.emplace(titles.size());
                }
            }
            lastTurnStart = t;

            bool narrowed = false;
            if (last > i + 1 && index && SameThreshold(t, indexThreshold)) {
                const std::size_t visits = walker->Prepare(*index, indexLimits, kept, folded.Length(kept));
                narrowed = visits != SIZE_MAX && visits < last - i - 1;
                if (narrowed) {
                    candidates.clear();
                    walker->Walk(*index, kept, folded.Sketch(kept).signature, [&](std::uint32_t later) {
                        if (later < present[last] && removed[later] == 0) candidates.push_back(later);
                    });
                    std::sort(candidates.begin(), candidates.end(), std::greater<>());
                    for (const std::uint32_t later : candidates) {
                        const auto k = static_cast<std::size_t>(
                            std::lower_bound(present.begin(), present.end(), later) - present.begin());
                        const Threshold next = threshold();
                        if (!SameThreshold(next, indexThreshold)) {
                            scanFrom(k, next);
                            break;
                        }
                        compare(k, next);
                    }
                }
            }
            if (!narrowed && last > i + 1) scanFrom(last - 1, threshold());
            flush();
        }

        if (anyRemoved) {
            present.erase(std::remove_if(present.begin() + static_cast<std::ptrdiff_t>(i) + 1, present.end(),
                                         [&](std::uint32_t k) { return removed[k] != 0; }),
                          present.end());
        }
        if (sink) sink(titles[kept]);
    }

    TitleList result;
    result.reserve(present.size());
    for (const std::uint32_t k : present) result.push_back(std::move(titles[k]));
    return result;
}

TitleList DropNearDuplicates(TitleList titles, Threshold threshold) {
    return DropNearDuplicates(std::move(titles), [threshold] { return threshold; }, {});
}

}  // namespace quenfold
