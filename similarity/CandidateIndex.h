#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
// Let M = max(lenA, lenB) and kmax(M) the distance limit. A pair within the limit has bag
// distance at most kmax(M) (see CachedScorer.cpp), so o = |A ∩ B| >= M - kmax(M), which is
// at least 1 whenever a score of 0 does not reach the threshold. Then the first common token
// in that order is preceded in A only by tokens B lacks (the o common ones come at or after it):
// at most lenA - o of them, so its position pA (from 0) is at most lenA - M + kmax(M) <=
// kmax(lenA), because kmax grows by at most one per unit of maxLen ((d + 1) / (M + 1) >=
// d / M). Likewise pB <= kmax(lenB). So two titles that can reach the threshold share a unit
// among their first kmax(len) + 1 tokens. Each title is indexed under the units of that
// prefix; a title whose prefix is the whole title (kmax(len) >= len: the empty title, or a
// threshold that a score of 0 reaches) is listed as unfiltered and meets every other title.
//
// Position filter: let pA and pB be the positions (from 0) of the first common token in A's
// and B's token orders. All common tokens come at or after them, so o <= min(lenA - pA,
// lenB - pB). A probe walks A's prefix units in rank order and meets B first under the unit
// of that token when the pair can reach the threshold, so a first meeting with
// min(lenA - pA, lenB - pB) < max(lenA, lenB) - kmax proves the pair too far apart (and a
// later meeting under another unit need not be looked at).
class CandidateIndex {
public:
    // One indexed title under a unit: the title, its length, and the position of the unit's
    // first token in the title's token order.
    struct Entry {
        std::uint32_t title;
        std::uint16_t length;
        std::uint16_t position;
    };

    // Builds the index. kmaxByLength[M] is MaxDistanceReaching(threshold, M) for
    // M = 0 .. titles.MaxLength().
    CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength);

    // Returns the units title k is indexed under, in token order (empty when unfiltered),
    // each with the position of its first token.
    std::span<const Entry> UnitsOf(std::size_t k) const {
        return {titleUnits_.data() + titleOffsets_[k], titleOffsets_[k + 1] - titleOffsets_[k]};
    }

    // Returns whether title k's prefix covers it all, so the index cannot exclude a partner.
    bool Unfiltered(std::size_t k) const { return unfilteredFlag_[k] != 0; }

    // Returns the titles indexed under the unit, ascending.
    std::span<const Entry> Postings(char16_t unit) const {
        return {postings_.data() + postingOffsets_[unit], postingOffsets_[unit + 1u] - postingOffsets_[unit]};
    }

    // Returns the unfiltered titles, ascending.
    std::span<const std::uint32_t> UnfilteredTitles() const { return unfiltered_; }

private:
    std::vector<Entry> titleUnits_;  // here `title` holds the unit
    std::vector<std::size_t> titleOffsets_;
    std::vector<char> unfilteredFlag_;
    std::vector<Entry> postings_;
    std::vector<std::size_t> postingOffsets_;  // 65537 entries
    std::vector<std::uint32_t> unfiltered_;
};

// One thread's walk through the index, turn after turn, with title indices ascending.
class CandidateWalker {
public:
    // Prepares for a list of `titles` titles.
    explicit CandidateWalker(std::size_t titles) : seen_(titles, 0), cursors_(0x10000, 0) {}

    // Moves past the postings up to title i and returns how many postings a walk for title i
    // visits, or SIZE_MAX when the index cannot narrow title i (it is unfiltered). The titles
    // passed to Prepare never decrease.
    std::size_t Prepare(const CandidateIndex& index, std::size_t i) {
        if (index.Unfiltered(i)) return SIZE_MAX;
        std::size_t visits = 0;
        for (const CandidateIndex::Entry& probe : index.UnitsOf(i)) {
            const auto postings = index.Postings(static_cast<char16_t>(probe.title));
            std::size_t& cursor = cursors_[probe.title];
            while (cursor < postings.size() && postings[cursor].title <= i) ++cursor;
            visits += postings.size() - cursor;
        }
        const auto unfiltered = index.UnfilteredTitles();
        while (unfilteredCursor_ < unfiltered.size() && unfiltered[unfilteredCursor_] <= i) ++unfilteredCursor_;
        return visits + unfiltered.size() - unfilteredCursor_;
    }

    // Calls visit(k) once for every title k after i that the index leaves as a candidate for
    // title i of length `length` (in no particular order); every title after i that can
    // reach the threshold against it is among them. Precondition: Prepare(index, i) returned
    // a count, and kmaxByLength is the one the index was built with.
    template <typename Visit>
    void Walk(const CandidateIndex& index, const std::vector<std::int32_t>& kmaxByLength, std::size_t i,
              std::int32_t length, Visit&& visit) {
        const auto stamp = static_cast<std::uint32_t>(i + 1);
        for (const CandidateIndex::Entry& probe : index.UnitsOf(i)) {
            const auto unit = static_cast<char16_t>(probe.title);
            const auto postings = index.Postings(unit);
            const std::int32_t probeRest = length - probe.position;
            for (std::size_t c = cursors_[unit]; c < postings.size(); ++c) {
                const CandidateIndex::Entry& entry = postings[c];
                // Length and position filters first: they read the posting alone.
                const std::int32_t maxLen = std::max<std::int32_t>(length, entry.length);
                const std::int32_t kmax = kmaxByLength[static_cast<std::size_t>(maxLen)];
                if (std::abs(length - entry.length) > kmax ||
                    std::min<std::int32_t>(probeRest, entry.length - entry.position) < maxLen - kmax) {
                    continue;
                }
                if (seen_[entry.title] == stamp) continue;
                seen_[entry.title] = stamp;
                visit(entry.title);
            }
        }
        const auto unfiltered = index.UnfilteredTitles();
        for (std::size_t c = unfilteredCursor_; c < unfiltered.size(); ++c) visit(unfiltered[c]);
    }

private:
    std::vector<std::uint32_t> seen_;   // stamp i + 1: already visited in turn i
    std::vector<std::size_t> cursors_;  // per unit: first posting that may be after the turn
    std::size_t unfilteredCursor_ = 0;
};

}  // namespace quenfold
