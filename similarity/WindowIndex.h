#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "similarity/DistanceLimit.h"
#include "similarity/FoldedTitles.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// An exact candidate index for a pass at one fixed threshold by pigeonhole on windows: each
// title is indexed under K + 1 disjoint windows of q units, and a later title is a candidate
// only when one of them appears in the kept title near the same place.
//
// The proof. Take the distance table of titles P (rows, the indexed title) and Q (columns)
// and a cheapest path through it: diagonal steps that cost nothing, either a match
// (P[i] = Q[j], "M") or a cross match (P[i] = Q[j-1], P[i-1] = Q[j], P[i] != Q[j], "X"), and
// d steps that cost one (a substitution, deletion or insertion). The common prefix and
// suffix the distance leaves out are matches on the same diagonal, so the path covers the
// whole titles.
// - An M step cannot be followed by an X step: P[i-1] = Q[j-1] with P[i] = Q[j-1] and
//   P[i-1] = Q[j] would give P[i] = Q[j]. An X needs a cell (i-1, j-1) inside the table, so every maximal run of X
//   steps starts right after a costly step, and there are at most d runs.
// - X steps at rows i .. i+L-1 give P[i-1] = Q[j] = P[i+1] and P[i] = Q[j-1] != Q[j], so
//   P[i-1 .. i+L-1] alternates between two distinct units; and P[u] = Q[u + s - 1] for the
//   rows u of the run (s = j - i on it): the run's rows appear in Q, shifted by one.
// - A window (rows w .. w+q-1) appears in Q when every row of it is entered by an M step and
//   no insertion falls between its rows (at offset s), or every row of it lies in one X run
//   (at offset s - 1). It is broken only by a costly step entering one of its rows, an
//   insertion between two of its rows, or the end of an X run between two of its rows.
// - Each costly step c, with the X run r+1 .. r+L that may follow it, breaks at most the
//   window holding c's row r (for an insertion: rows r and r+1) and the window holding both
//   rows r+L and r+L+1 where the run ends. Two windows W1 before W2 are broken only if P
//   alternates all the way from W1's last unit to W2's first (r is at most the one, r+L at
//   least the other). Windows are laid out with a gap of at least one unit and so that P
//   does not alternate from one window's last unit to the next one's first: then each costly
//   step breaks at most one window.
// - For the same reason an X run holds at most one whole window, and when it holds one, the
//   costly step that starts it lies in no window and breaks none. So of K + 1 windows and
//   d <= K costly steps, more windows are left whole than there are X runs holding one: some
//   window is whole with every row entered by an M step, at one offset s.
// - Offsets: before that window the path has taken at least |s| insertions and deletions,
//   after it at least |lenQ - lenP - s|, so |s| + |lenQ - lenP - s| <= d <= K; the window
//   starts in Q at w + s.
//
// K is the largest distance limit a title can meet: that of the longest partner whose length
// still allows the threshold, each pair's limit being that of its longer title. A title too
// short for its windows, or too long for 16-bit positions, is unfiltered and meets every
// other title.
class WindowIndex {
public:
    // Builds the index with the longest windows that fit nearly every title, or an index that
    // is not Usable() when windows that short would narrow little (or no threshold is set).
    WindowIndex(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team);

    // Returns whether the index was built.
    bool Usable() const { return windowLength_ != 0; }

    // Returns q, the units per window.
    std::int32_t WindowLength() const { return windowLength_; }

    // Returns the key of the q units at `units` (any q units hash alike wherever they are).
    static std::uint64_t KeyOf(const char16_t* units, std::int32_t q);

    // Returns the postings [first, last) of a key: windows with that key, by title descending.
    std::pair<std::uint32_t, std::uint32_t> Postings(std::uint64_t key) const;
    std::uint32_t PostingTitle(std::uint32_t p) const { return postingTitle_[p]; }
    std::int32_t PostingStart(std::uint32_t p) const { return postingStart_[p]; }

    // Returns whether title k has no windows, so the index cannot exclude a partner.
    bool Unfiltered(std::size_t k) const { return unfilteredFlag_[k] != 0; }

    // Returns the unfiltered titles, ascending.
    std::span<const std::uint32_t> UnfilteredTitles() const { return unfiltered_; }

private:
    std::int32_t windowLength_ = 0;
    std::vector<std::uint64_t> slotKey_;    // open addressing by key; kEmpty where free
    std::vector<std::uint32_t> slotBegin_;  // postings of the slot's key start here
    std::vector<std::uint32_t> slotEnd_;
    std::unique_ptr<std::uint32_t[]> postingTitle_;
    std::unique_ptr<std::uint16_t[]> postingStart_;
    std::vector<char> unfilteredFlag_;
    std::vector<std::uint32_t> unfiltered_;
};

// One thread's walk through the window index, turn after turn, with title indices ascending.
class WindowWalker {
public:
    explicit WindowWalker(std::size_t titles) : titles_(titles) {}

    // Finds the postings a walk for title i visits and returns about how many there are. The
    // titles passed never decrease.
    std::size_t Prepare(const WindowIndex& index, const DistanceLimitTable& limits, const FoldedTitles& titles,
                        std::size_t i);

    // Calls visit(k) once for every title k after i with windows that the index leaves as a
    // candidate for title i; every such title that can reach the threshold against it is
    // among them. The unfiltered titles are left to the caller.
    // Precondition: Prepare(index, ..., i) came last.
    template <typename Visit>
    void Walk(const WindowIndex& index, const FoldedTitles& titles, std::size_t i, Visit&& visit);

private:
    struct Probe {
        std::uint32_t begin;
        std::uint32_t end;
        std::int32_t position;  // where the window's units start in title i
    };
    const DistanceLimitTable* limits_ = nullptr;
    std::size_t titles_;
    std::vector<std::uint32_t> seen_;  // stamp i + 1: already visited in turn i
    std::vector<Probe> probes_;
};

template <typename Visit>
void WindowWalker::Walk(const WindowIndex& index, const FoldedTitles& titles, std::size_t i, Visit&& visit) {
    const auto stamp = static_cast<std::uint32_t>(i + 1);
    const std::int32_t length = titles.Length(i);
    for (const Probe& probe : probes_) {
        for (std::uint32_t p = probe.begin; p < probe.end; ++p) {
            const std::uint32_t title = index.PostingTitle(p);
            if (title <= i) break;
            if (seen_[title] == stamp) continue;
            const std::int32_t other = titles.Length(title);
            const std::int32_t kmax = (*limits_)(std::max(length, other));
            const std::int32_t gap = length - other;  // lenQ - lenP, title i along the columns
            // The offsets s with |s| + |gap - s| <= kmax: |gap| <= kmax and s between.
            const std::int32_t twice = 2 * (probe.position - index.PostingStart(p));
            if (std::abs(gap) > kmax || twice < gap - kmax || twice > gap + kmax) continue;
            seen_[title] = stamp;
            visit(title);
        }
    }
}

}  // namespace quenfold
