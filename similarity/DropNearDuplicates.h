#pragma once

#include <functional>

#include "similarity/FixedThresholdPass.h"
#include "similarity/Threshold.h"
#include "similarity/Title.h"

namespace quenfold {

// Answers the threshold; asked once before every comparison.
using ThresholdSource = std::function<Threshold()>;

// Receives each kept title, in list order, right after its last comparison.
using KeptTitleSink = std::function<void(const Title&)>;

// Hears of each removal: which title went, the kept title whose turn removed it, its score,
// and the threshold the score reached (the one read for that comparison).
using RemovalObserver = std::function<void(const Removal& removal, const Threshold& threshold)>;

// Returns the kept titles of the list: walking from first to last, each title still present
// keeps itself and removes every later title whose score against it
// (SimilarityRatio(kept, later, true) x 100) reaches the threshold read for that comparison.
// The sink may be empty. The source is asked before every comparison made; on long lists,
// while turns keep starting with the same threshold, the pairs a candidate index proves
// below it are not compared and the source is not asked for them (a threshold that changes
// between turns, as the window's does, still gives exactly the defined result). Throws
// std::bad_alloc when out of memory; whatever the source, the sink or the observer throws goes
// through unchanged. The observer may be empty; when given, it hears of every removal in the
// order of the comparisons that made them, each before its turn's kept title reaches the
// sink (the fast pass may hear of a turn's removals a batch of comparisons late).
TitleList DropNearDuplicates(TitleList titles, const ThresholdSource& threshold, const KeptTitleSink& sink,
                             const RemovalObserver& observer = {});

// Returns the kept titles of the list for a fixed threshold.
TitleList DropNearDuplicates(TitleList titles, Threshold threshold);

// The same pass, literally as defined, scoring every pair with SimilarityRatio. It is the
// reference the fast pass is proven equal to.
TitleList ReferenceDropNearDuplicates(TitleList titles, const ThresholdSource& threshold, const KeptTitleSink& sink,
                                      const RemovalObserver& observer = {});

}  // namespace quenfold
