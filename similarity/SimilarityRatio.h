#pragma once

#include <cstdint>

#include "similarity/Title.h"

namespace quenfold {

// Returns the smaller of three signed integers (the first one on ties).
std::int32_t Min3(std::int32_t a, std::int32_t b, std::int32_t c);

// Returns the code unit with A-Z mapped to a-z; every other unit is unchanged.
constexpr char16_t FoldAsciiCase(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 0x20) : unit;
}

// Returns a copy of the title with A-Z mapped to a-z.
Title FoldAsciiCase(TitleView title);

// Returns whether the title holds no A-Z, as FoldAsciiCase leaves it.
inline bool IsAsciiFolded(TitleView title) {
    for (const char16_t unit : title) {
        if (unit != FoldAsciiCase(unit)) return false;
    }
    return true;
}

// Returns the edit distance of A and B on their code units, unfolded: insertions,
// deletions and substitutions cost 1, and an adjacent swap costs 1, with a chain of
// overlapping swaps costing a single edit. This is the reference definition: one work
// row, the shorter remainder along it, after the common prefix and suffix are dropped.
// Throws std::bad_alloc when the row cannot be allocated.
std::int32_t EditDistance(TitleView a, TitleView b);

// Returns 1 - d / maxLen for the edit distance d of A and B (ASCII-folded when ignoreCase),
// maxLen being the longer length, with the exact roundings of RatioFromDistance.
// Two empty titles give exactly 1. Throws std::bad_alloc when out of memory.
double SimilarityRatio(TitleView a, TitleView b, bool ignoreCase);

}  // namespace quenfold
