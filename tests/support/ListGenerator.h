#pragma once

#include <cstdint>
#include <string_view>

#include "similarity/Title.h"

namespace quenfold::lists {

// The kind of titles a generated list holds.
enum class ListLanguage {
    Chinese,
    English,
    Mixed,        // Chinese titles, English titles and Chinese titles with English words in them
    FourLetters,  // random strings over a, c, g and t
};

// What to generate. The same recipe gives the same list on every machine and compiler.
struct ListRecipe {
    std::size_t count = 10000;
    ListLanguage language = ListLanguage::Chinese;
    double nearDuplicateShare = 0.3;  // titles made from an earlier title by 1-4 small edits
    std::uint64_t seed = 1;
    // Titles of 500 to 3,000 code units (abstracts, product descriptions) instead of
    // headlines; their near-duplicates get 1-4 small edits per 100 units.
    bool longTitles = false;
};

// Returns a realistic list of headlines: Chinese ones mostly 10-40 code units long and some up
// to 120, drawn from a word list with a skewed frequency, or English ones of 20-100 units; the
// near-duplicates change an earlier title by substitutions, insertions, deletions, adjacent
// swaps, case changes or an appended source suffix.
TitleList GenerateTitleList(const ListRecipe& recipe);

// Sets the recipe's language and length from a list's short name: zh, en, mixed, four,
// long-en or long-zh. Returns false for any other name, leaving the recipe as it was.
bool SetListKind(std::string_view name, ListRecipe& recipe);

// Returns the short name of the recipe's kind of list, as SetListKind reads it.
std::string_view ListKindName(const ListRecipe& recipe);

}  // namespace quenfold::lists
