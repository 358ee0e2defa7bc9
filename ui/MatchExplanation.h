#pragma once

#include <QString>

#include "ui/PassRecord.h"

namespace quenfold {

// Returns rich text that explains why a removed title reached the threshold against the kept
// title that removed it: both titles aligned stretch by stretch, with the units that differ
// marked as deleted, inserted, changed or swapped (from AlignTitles, whose edits are exactly
// the distance the score came from), the count of each kind of edit, the arithmetic of the
// score and the threshold in force, and a legend.
QString MatchExplanation(const PassRecord& record, const RecordedRemoval& removal);

}  // namespace quenfold
