#pragma once

#include <cstdint>

#include "similarity/Title.h"

namespace quenfold {

// Returns the cost of one edit script that turns `a` into `b`, found greedily in one pass
// along both titles, when it costs at most `limit`; otherwise a value above `limit`. Each
// step of the script is an edit the distance allows at a cost of one (a substitution, an
// insertion, a deletion or a swap of two neighbouring units), so the cost is never below
// EditDistance(a, b): an upper bound that lets a comparison of near titles run under a
// narrower limit. The pass gives up early on titles that do not stay near: once the script
// costs more than 8 plus a sixteenth of the units passed on both sides, it returns a value
// above `limit`. Precondition: 0 <= limit < INT32_MAX.
std::int32_t GreedyScriptCost(TitleView a, TitleView b, std::int32_t limit);

}  // namespace quenfold
