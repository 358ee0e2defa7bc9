#pragma once

#include <string>
#include <vector>

#include "similarity/FixedThresholdPass.h"
#include "similarity/Title.h"

namespace quenfold::cli {

// Returns the tab-separated report of the removals: a header row, then one row per removed
// title in line order with its line number, the title, the line number and title of the
// kept title that removed it, and the score written so that it reads back as the same
// double. Tabs and backslashes inside titles are written as \t and \\. Every row ends with
// `lineEnd`. Precondition: every index in `removals` is an index of `titles`.
std::u16string FormatRemovalReport(const TitleList& titles, const std::vector<Removal>& removals,
                                   std::u16string_view lineEnd);

// Returns the shortest decimal text that reads back as exactly `score`.
std::string FormatScore(double score);

}  // namespace quenfold::cli
