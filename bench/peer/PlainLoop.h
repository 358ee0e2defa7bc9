#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "similarity/Threshold.h"
#include "similarity/Title.h"

namespace quenfold::bench {

// The distance a plain loop scores pairs with: Levenshtein, or the optimal string alignment
// distance (Levenshtein with swaps of two adjacent units), both from the peer library.
enum class PeerDistance { Levenshtein, OptimalAlignment };

struct PlainLoopResult {
    std::vector<std::size_t> kept;  // the kept titles of the turns run, ascending
    std::uint64_t comparisons = 0;  // pairs scored
    std::size_t turns = 0;          // turns run (kept titles whose later titles were scored)
    bool complete = false;          // whether every turn ran
};

// Runs the pass as a user of the peer library would write it: the titles folded to lower
// case once, then for each title still present one cached scorer, scoring every later title
// still present with the distance limit of the threshold as its cutoff, removing those within
// it. Stops after `turnLimit` turns (0: no limit).
PlainLoopResult RunPlainLoop(const TitleList& titles, Threshold threshold, PeerDistance distance,
                             std::size_t turnLimit = 0);

}  // namespace quenfold::bench
