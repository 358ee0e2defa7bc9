#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "similarity/Title.h"

namespace quenfold {

// How a stretch of the kept title becomes the matching stretch of the later title.
enum class EditKind : std::uint8_t {
    Same,      // equal units (A-Z compared as a-z), as many on both sides; no edit
    Changed,   // units replaced one for one, as many on both sides; one edit per unit
    Deleted,   // units of the kept title only; one edit per unit
    Inserted,  // units of the later title only; one edit per unit
    // Two or more units whose neighbours trade places, as many on both sides: xy against
    // yx, or a chain of overlapping swaps such as xyxy against yxyx. One edit for the run.
    Swapped,
};

// One stretch of an alignment: units [keptBegin, keptBegin + keptLength) of the kept title
// against units [laterBegin, laterBegin + laterLength) of the later title.
struct AlignmentSpan {
    EditKind kind = EditKind::Same;
    std::uint32_t keptBegin = 0;
    std::uint32_t keptLength = 0;
    std::uint32_t laterBegin = 0;
    std::uint32_t laterLength = 0;

    friend bool operator==(const AlignmentSpan&, const AlignmentSpan&) = default;
};

// The differences between two titles, as edits that turn the kept title into the later one.
struct TitleAlignment {
    // In title order, covering both titles without gaps. Neighbouring spans of the same kind
    // are one span, except swapped runs, which stay one span per edit.
    std::vector<AlignmentSpan> spans;
    std::int32_t distance = 0;  // AlignmentCost(spans)
};

// Returns the number of edits the spans stand for: one per unit of Changed, Deleted and
// Inserted spans (Changed counted on the kept side), one per Swapped span.
std::int32_t AlignmentCost(const std::vector<AlignmentSpan>& spans);

// Returns an alignment of the kept title against the later one, their letters A-Z compared
// as a-z, whose cost is exactly EditDistance of the folded titles: the distance the pass's
// score comes from. Memory grows with the titles' lengths, not with their product; time
// with the product, about twice what EditDistance takes. Throws std::bad_alloc when out of
// memory.
TitleAlignment AlignTitles(TitleView kept, TitleView later);

// The same, solving stretches of at most tableCellLimit table cells with a whole table and
// larger ones by halving (any limit gives an alignment of the same cost; a small limit makes
// the halving reachable on short titles).
TitleAlignment AlignTitles(TitleView kept, TitleView later, std::size_t tableCellLimit);

}  // namespace quenfold
