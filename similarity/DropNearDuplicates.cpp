#include "similarity/DropNearDuplicates.h"

#include "similarity/ExactRatio.h"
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

TitleList DropNearDuplicates(TitleList titles, const ThresholdSource& threshold,
                             const KeptTitleSink& sink) {
    return ReferenceDropNearDuplicates(std::move(titles), threshold, sink);
}

TitleList DropNearDuplicates(TitleList titles, Threshold threshold) {
    return DropNearDuplicates(std::move(titles), [threshold] { return threshold; }, {});
}

}  // namespace quenfold
