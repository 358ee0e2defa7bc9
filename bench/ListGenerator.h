#pragma once

#include <cstdint>

#include "similarity/Title.h"

namespace quenfold::bench {

// The kind of titles a generated list holds.
enum class ListLanguage { Chinese, English };

// What to generate. The same recipe gives the same list on every machine and compiler.
struct ListRecipe {
    std::size_t count = 10000;
    ListLanguage language = ListLanguage::Chinese;
    double nearDuplicateShare = 0.3;  // titles made from an earlier title by 1-4 small edits
    std::uint64_t seed = 1;
};

// Returns a realistic list of headlines: Chinese ones mostly 10-40 code units long and some up
// to 120, drawn from a word list with a skewed frequency, or English ones of 20-100 units; the
// near-duplicates change an earlier title by substitutions, insertions, deletions, adjacent
// swaps, case changes or an appended source suffix.
TitleList GenerateTitleList(const ListRecipe& recipe);

}  // namespace quenfold::bench
