#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "similarity/Threshold.h"
#include "similarity/Title.h"

namespace quenfold {

// An input title that an archive title reaches: the first archive title in archive order
// whose score against it reaches the threshold.
struct ArchiveMatch {
    std::size_t input = 0;    // index of the title in the input list
    std::size_t archive = 0;  // index of the archive title in the archive list
    double score = 0.0;       // SimilarityRatio(archive title, input title, true) x 100
};

// What FindArchiveMatches found.
struct ArchiveMatches {
    std::vector<ArchiveMatch> matches;  // ordered by `input`
    // Pairs handed to the scorer (scored, or proven below the threshold by its filters).
    std::uint64_t comparisons = 0;
};

// Returns every input title that some archive title reaches at the threshold, each with the
// first such archive title in archive order and its score. `threads` as in PassOptions (the
// result never depends on it); `progress`, when given, is called now and then from the
// calling thread with the number of archive titles done and their total.
//
// Today every archive title is compared with the input titles of the lengths it can reach,
// through the scorer's length, sketch and distance bounds. A candidate index over the archive
// would narrow each input title to the archive titles sharing a rare unit with it; this is
// the one place that would use it.
ArchiveMatches FindArchiveMatches(const TitleList& archive, const TitleList& input, Threshold threshold,
                                  unsigned threads = 1,
                                  const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace quenfold
