/*
 * Runs the near-duplicate pass the plain way, using one of the peer library's cached scorers, with
 * the scorer template chosen at run time. Titles are folded once and a cutoff is precomputed for
 * every length. Each title still present then scores every later title still present and removes
 * those within the cutoff.
 */
#include "PlainLoop.h"

#include <algorithm>

#include <rapidfuzz/distance/Levenshtein.hpp>
#include <rapidfuzz/distance/OSA.hpp>

#include "similarity/DistanceLimit.h"
#include "similarity/SimilarityRatio.h"

namespace quenfold::bench {

namespace {

template <template <typename> class Scorer>
PlainLoopResult Loop(const TitleList& titles, Threshold threshold, std::size_t turnLimit) {
    const std::size_t n = titles.size();
    TitleList folded;
    folded.reserve(n);
    std::size_t longest = 0;
    for (const Title& title : titles) {
        folded.push_back(FoldAsciiCase(title));
        longest = std::max(longest, title.size());
    }
    // The cutoff for each longer length: the largest distance whose score reaches the
    // threshold, the same rule the product applies.
    std::vector<std::int32_t> cutoffs(longest + 1);
    // Indexed by the longer title's length, from 0 to the longest, so the inner loop reads a limit
    // rather than computing one.
    for (std::size_t m = 0; m <= longest; ++m)
        cutoffs[m] = MaxDistanceReaching(threshold, static_cast<std::int32_t>(m));

    PlainLoopResult result;
    std::vector<char> removed(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (removed[i] != 0) continue;
        // Checked before the turn is counted, so a limit of 5 runs exactly five turns and returns
        // with complete still false.
        if (turnLimit != 0 && result.turns == turnLimit) return result;
        ++result.turns;
        result.kept.push_back(i);
        const Scorer<char16_t> scorer(folded[i]);
        for (std::size_t k = i + 1; k < n; ++k) {
            if (removed[k] != 0) continue;
            ++result.comparisons;
            const std::int32_t cutoff = cutoffs[std::max(folded[i].size(), folded[k].size())];
            // A negative cutoff means no distance reaches the threshold; the pair still counts as
            // compared.
            if (cutoff < 0) continue;
            const auto limit = static_cast<std::size_t>(cutoff);
            if (scorer.distance(folded[k], limit) <= limit) removed[k] = 1;
        }
    }
    result.complete = true;
    return result;
}

}  // namespace

PlainLoopResult RunPlainLoop(const TitleList& titles, Threshold threshold, PeerDistance distance,
                             std::size_t turnLimit) {
    // Any value other than Levenshtein selects OSA.
    if (distance == PeerDistance::Levenshtein) return Loop<rapidfuzz::CachedLevenshtein>(titles, threshold, turnLimit);
    return Loop<rapidfuzz::CachedOSA>(titles, threshold, turnLimit);
}

}  // namespace quenfold::bench
