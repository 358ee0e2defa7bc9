#include "similarity/FixedThresholdPass.h"

#include <algorithm>

#include "similarity/ExactRatio.h"
#include "similarity/SimilarityRatio.h"

namespace quenfold {

PassResult RunFixedThresholdPass(const TitleList& titles, Threshold threshold,
                                 const PassOptions& options) {
    PassResult result;
    // The titles still present after position i, as input indices in list order.
    std::vector<std::size_t> present(titles.size());
    for (std::size_t k = 0; k < present.size(); ++k) present[k] = k;

    std::size_t settled = 0;
    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::size_t keptIndex = present[i];
        const Title& kept = titles[keptIndex];
        for (std::size_t k = present.size(); k-- > i + 1;) {
            const double score = ScoreFromRatio(SimilarityRatio(kept, titles[present[k]], true));
            ++result.comparisons;
            if (ReachesThreshold(score, threshold)) {
                if (options.recordRemovals) result.removals.push_back({present[k], keptIndex, score});
                present.erase(present.begin() + static_cast<std::ptrdiff_t>(k));
                ++settled;
            }
        }
        result.kept.push_back(keptIndex);
        ++settled;
        if (options.progress) options.progress(settled, titles.size());
    }
    std::sort(result.removals.begin(), result.removals.end(),
              [](const Removal& a, const Removal& b) { return a.removed < b.removed; });
    return result;
}

}  // namespace quenfold
