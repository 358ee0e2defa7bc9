#include "similarity/DropNearDuplicates.h"

#include <algorithm>
#include <numeric>

#include "similarity/CachedScorer.h"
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

// The same walk on the cached scorer. A comparison reaches the threshold exactly when the
// distance is at most MaxDistanceReaching(threshold, maxLen), so the threshold read for a
// comparison decides it through its own distance limit, and the scorer may stop as soon as
// the distance is known to be past it.
TitleList DropNearDuplicates(TitleList titles, const ThresholdSource& threshold,
                             const KeptTitleSink& sink) {
    const FoldedTitles folded(titles);
    // The titles still present, as indices into `titles`, in list order.
    std::vector<std::size_t> present(titles.size());
    std::iota(present.begin(), present.end(), std::size_t{0});
    std::vector<char> removed(titles.size(), 0);
    CachedScorer scorer;
    ScorerWorkspace workspace;
    DistanceLimits limits;

    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::size_t kept = present[i];
        scorer.Reset(titles[kept]);
        bool anyRemoved = false;
        for (std::size_t k = present.size(); k-- > i + 1;) {
            const std::size_t later = present[k];
            const std::int32_t maxLen = std::max(folded.Length(kept), folded.Length(later));
            const std::int32_t kmax = limits.Get(threshold(), maxLen);
            if (scorer.BoundedDistance(folded[later], folded.Signature(later), kmax, workspace) <= kmax) {
                removed[later] = 1;
                anyRemoved = true;
            }
        }
        if (anyRemoved) {
            present.erase(std::remove_if(present.begin() + static_cast<std::ptrdiff_t>(i) + 1, present.end(),
                                         [&](std::size_t k) { return removed[k] != 0; }),
                          present.end());
        }
        if (sink) sink(titles[kept]);
    }

    TitleList result;
    result.reserve(present.size());
    for (const std::size_t k : present) result.push_back(std::move(titles[k]));
    return result;
}

TitleList DropNearDuplicates(TitleList titles, Threshold threshold) {
    return DropNearDuplicates(std::move(titles), [threshold] { return threshold; }, {});
}

}  // namespace quenfold
