#include "similarity/ArchivePass.h"

#include <algorithm>
#include <numeric>

#include "similarity/ExactRatio.h"
#include "similarity/SimilarityRatio.h"

namespace quenfold {

ArchivePassResult RunPassAgainstArchive(const TitleList& archive, const TitleList& input, Threshold threshold,
                                        const PassOptions& options) {
    const std::size_t total = archive.size() + input.size();
    ArchivePassResult result;
    ArchiveMatches matches =
        FindArchiveMatches(archive, input, threshold, options.threads, [&](std::size_t done, std::size_t) {
            if (options.progress) options.progress(done, total);
        });
    result.byArchive = std::move(matches.matches);
    result.comparisons = matches.comparisons;

    // The input titles no archive title removed, in order. A removed title would take no turn
    // and remove nothing in the pass, so the pass over the others alone is the same pass.
    std::vector<std::size_t> rest;
    rest.reserve(input.size() - result.byArchive.size());
    for (std::size_t k = 0, m = 0; k < input.size(); ++k) {
        if (m < result.byArchive.size() && result.byArchive[m].input == k) {
            ++m;
        } else {
            rest.push_back(k);
        }
    }
    // The pass takes a list of its own: a copy of the remaining titles unless none was removed.
    TitleList restTitles;
    if (rest.size() != input.size()) {
        restTitles.reserve(rest.size());
        for (const std::size_t k : rest) restTitles.push_back(input[k]);
    }
    PassOptions passOptions = options;
    const std::size_t settledBefore = archive.size() + result.byArchive.size();
    passOptions.progress = [&](std::size_t settled, std::size_t) {
        if (options.progress) options.progress(settledBefore + settled, total);
    };
    const PassResult pass =
        RunFixedThresholdPass(rest.size() != input.size() ? restTitles : input, threshold, passOptions);

    result.kept.reserve(pass.kept.size());
    for (const std::size_t k : pass.kept) result.kept.push_back(rest[k]);
    result.byInput.reserve(pass.removals.size());
    for (const Removal& removal : pass.removals) {
        result.byInput.push_back({rest[removal.removed], rest[removal.keptBy], removal.score});
    }
    result.comparisons += pass.comparisons;
    return result;
}

ArchivePassResult ReferencePassAgainstArchive(const TitleList& archive, const TitleList& input,
                                              const Threshold& threshold) {
    // The list walked: numbers below archive.size() are archive titles, the others input
    // titles after them.
    const std::size_t archived = archive.size();
    const auto titleOf = [&](std::size_t c) -> const Title& { return c < archived ? archive[c] : input[c - archived]; };
    std::vector<std::size_t> list(archived + input.size());
    std::iota(list.begin(), list.end(), std::size_t{0});

    ArchivePassResult result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Candidates from the end, as the reference pass visits them; deleting one never
        // moves a candidate still to be visited.
        for (std::size_t k = list.size(); k-- > i + 1;) {
            if (list[k] < archived) continue;  // archive titles are always kept
            const double score = ScoreFromRatio(SimilarityRatio(titleOf(list[i]), titleOf(list[k]), true));
            if (!ReachesThreshold(score, threshold)) continue;
            if (list[i] < archived) {
                result.byArchive.push_back({list[k] - archived, list[i], score});
            } else {
                result.byInput.push_back({list[k] - archived, list[i] - archived, score});
            }
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (list[i] >= archived) result.kept.push_back(list[i] - archived);
    }
    std::sort(result.byArchive.begin(), result.byArchive.end(),
              [](const ArchiveMatch& a, const ArchiveMatch& b) { return a.input < b.input; });
    std::sort(result.byInput.begin(), result.byInput.end(),
              [](const Removal& a, const Removal& b) { return a.removed < b.removed; });
    return result;
}

}  // namespace quenfold
