#pragma once

#include <QString>

#include "similarity/Threshold.h"
#include "similarity/Title.h"

// How the review writes the parts of a removal.

namespace quenfold {

// Returns a title as the editors show it (characters that would break its line as their
// stand-ins), so it reads the same in the review as in the editors.
QString ShownTitle(TitleView title);

// Returns a score with two decimals, as the review's columns show it.
QString ShownScore(double score);

// Returns the shortest decimal text that reads back as exactly the value.
QString ExactNumber(double value);

// Returns a threshold as the threshold box shows it ("80", "80.5"), or "无" for no value.
QString ShownThreshold(const Threshold& threshold);

}  // namespace quenfold
