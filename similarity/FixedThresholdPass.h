#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "similarity/CandidateSearch.h"
#include "similarity/Threshold.h"
#include "similarity/Title.h"

namespace quenfold {

// Settings of a removal pass whose threshold does not change while it runs.
struct PassOptions {
    // Threads sharing the turns, the calling thread included (0 counts as 1). Lists of fewer
    // than a few thousand titles run on the calling thread alone. The result never depends
    // on it.
    unsigned threads = 1;
    bool recordRemovals = false;  // fill PassResult::removals
    // Called now and then from the calling thread with the number of titles settled (kept
    // or removed) so far and the total; may be empty.
    std::function<void(std::size_t settled, std::size_t total)> progress;
    // How candidates are found; every choice gives the same result, only the speed differs.
    CandidateSearch search = CandidateSearch::Automatic;
};

// One removed title: who removed it, and the score that reached the threshold.
struct Removal {
    std::size_t removed = 0;  // index of the removed title in the input list
    std::size_t keptBy = 0;   // index of the kept title whose turn removed it
    double score = 0.0;       // SimilarityRatio(kept, removed, true) x 100
};

// What a fixed-threshold pass found.
struct PassResult {
    std::vector<std::size_t> kept;  // indices of the kept titles in the input, ascending
    std::vector<Removal> removals;  // when recorded: one per removed title, ordered by `removed`
    // Pairs handed to the scorer (scored, or proven below the threshold by its filters); pairs
    // the candidate index or the length scan rule out are not counted. May differ between thread counts, since
    // threads also compute turns that an earlier title of the same block then removes.
    std::uint64_t comparisons = 0;
};

// Returns the outcome of the removal pass over `titles` at a fixed threshold: the same kept
// titles as DropNearDuplicates for every number of threads. Throws std::bad_alloc when out
// of memory; whatever `progress` throws goes through.
PassResult RunFixedThresholdPass(const TitleList& titles, Threshold threshold, const PassOptions& options = {});

}  // namespace quenfold
