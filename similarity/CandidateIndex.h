#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "similarity/FoldedTitles.h"

namespace quenfold {

// An exact candidate index for a pass at one fixed threshold (prefix filtering on the
// multisets of code units).
//
// Every unit occurrence is a token; the r-th occurrence of unit u is the token (u, r), so the
// multiset intersection of two titles is the set intersection of their tokens. Tokens are
// ordered by the number of titles holding their unit, rarest first (ties by unit, then r).
// A pair within distance kmax has bag distance at most kmax (see CachedScorer.cpp), so
// o = |A ∩ B| >= lenA - kmax and o >= lenB - kmax. When o >= 1, the first common token in
// that order is preceded in A by at most lenA - o tokens of A, so it lies within A's first
// lenA - o + 1 <= kmax + 1 tokens, and likewise within B's first kmax + 1. With K(len) at
// least every kmax a title of that length can meet in the list, two titles that can reach
// the threshold share a unit among their first K + 1 tokens. Each title is indexed under the
// units of that prefix; a title whose prefix is the whole title (K >= len, so even o = 0 may
// pass) is listed as unfiltered and must meet every other title.
class CandidateIndex {
public:
    // Builds the index. kmaxByLength[M] is MaxDistanceReaching(threshold, M) for
    // M = 0 .. titles.MaxLength().
    CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength);

    // Returns the units title k is indexed under (empty when it is unfiltered).
    std::span<const char16_t> UnitsOf(std::size_t k) const {
        return {titleUnits_.data() + titleOffsets_[k], titleOffsets_[k + 1] - titleOffsets_[k]};
    }

    // Returns whether title k's prefix covers it all, so the index cannot exclude a partner.
    bool Unfiltered(std::size_t k) const { return unfilteredFlag_[k] != 0; }

    // Returns the titles indexed under the unit, ascending.
    std::span<const std::uint32_t> Postings(char16_t unit) const {
        return {postings_.data() + postingOffsets_[unit], postingOffsets_[unit + 1u] - postingOffsets_[unit]};
    }

    // Returns the unfiltered titles, ascending.
    std::span<const std::uint32_t> UnfilteredTitles() const { return unfiltered_; }

private:
    std::vector<char16_t> titleUnits_;
    std::vector<std::size_t> titleOffsets_;
    std::vector<char> unfilteredFlag_;
    std::vector<std::uint32_t> postings_;
    std::vector<std::size_t> postingOffsets_;  // 65537 entries
    std::vector<std::uint32_t> unfiltered_;
};

// Returns, for every length 0 .. maxLength, the largest kmax a title of that length can meet
// against a partner of length 0 .. maxLength, given kmaxByLength as for CandidateIndex.
std::vector<std::int32_t> LargestPartnerLimits(const std::vector<std::int32_t>& kmaxByLength);

}  // namespace quenfold
