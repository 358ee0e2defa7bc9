#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "similarity/DistanceLimit.h"
#include "similarity/FoldedTitles.h"
#include "similarity/VectorUnits.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// How often a title holds units of each of 32 classes made for its list (saturating at 255):
// each of the 24 units the list uses most has a class of its own, and the others share the
// last 8 classes by a hash. On alphabets of a few dozen units (English, small alphabets) the
// counts are those of the units themselves.
struct UnitCounts {
    alignas(32) std::array<std::uint8_t, 32> counts;
};

// A scan of the later titles of a fixed threshold, length by length, that skips the titles
// whose length or unit counts prove them out of reach. A cheap, exact stand-in for comparing
// with every later title where no index can narrow the search (short alphabets, low
// thresholds): it reads 36 bytes per title it passes over.
//
// Why the counts prove a pair out of reach: the distance is at least the bag distance
// max(|A \ B|, |B \ A|) on the multisets of units (CachedScorer.cpp, point 4). Over units,
// |A \ B| and |B \ A| are the sums of max(0, a - b) and of max(0, b - a) for a and b the
// unit's counts: they add up to S, the sum of |a - b|, and differ by lenA - lenB, so the bag
// distance is (S + gap) / 2 with gap = |lenA - lenB|. Merging units into classes and capping
// counts at 255 only lower the sum of |a - b| (|x + y| <= |x| + |y|, and a cap never widens a
// difference), so with S' that sum over the classes, S' + gap > 2 kmax proves the pair out
// of reach.
//
// The same sum bounds how far the titles' numbers of units below 0x80 (Latin letters, digits
// and signs; call it the key) can differ: with x = keyA - keyB and d = lenA - lenB, the units
// below 0x80 add at least |x| to S and the others at least |d - x|, so a pair within reach has
// |x| + |d - x| <= S <= 2 kmax - gap. The left side is the larger of |d| and |2x - d|, and
// |d| = gap <= kmax already holds at the lengths within reach, so that is |2x - d| <= 2 kmax -
// gap. On a list of Chinese and English titles this leaves an English title about half of the
// titles of its lengths.
//
// Titles are held in groups by length, then by band of the key (kBandWidth keys a band), each
// group newest first, so that a turn reads the titles after its own and stops at the first
// title before it, in the groups whose lengths and bands are within reach.
class LengthScan {
public:
    // Builds the scan for all titles, sharing the work among the team.
    LengthScan(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team);

    // Builds a scan with the classes of `all` that holds only the titles of `subset`
    // (ascending).
    LengthScan(const LengthScan& all, std::span<const std::uint32_t> subset, WorkTeam& team);

    // Returns the unit counts of a title in this list's classes.
    UnitCounts CountsOf(TitleView title) const;

    // Returns about how many titles a walk for title i of length `length` reads.
    std::size_t Estimate(std::size_t i, std::int32_t length) const;

    // Returns how many titles are held at the lengths within reach of `length` units, in
    // every band.
    std::size_t HeldAtLengthsInReach(std::int32_t length) const {
        const auto [firstGroup, endGroup] = GroupsInReach(length);
        return groupBegin_[endGroup] - groupBegin_[firstGroup];
    }

    // One thread's place in each group: where the titles after its last turn end. A group's
    // titles descend, so as a thread's turns ascend that place only moves towards the front.
    class Cursor {
    private:
        friend class LengthScan;
        std::vector<std::size_t> ends_;  // by group
        std::uint64_t layout_ = 0;       // the scan's layout they belong to; 0 for none
    };

    // Calls visit(k, lengthOfK) for every title k > i still held whose length and unit counts
    // allow it to reach the threshold against title i (of length `length`, with `counts` its
    // CountsOf), in no particular order. Precondition: the walks with `cursor` have had
    // ascending titles since this scan last changed (a new cursor has had none).
    template <typename Visit>
    void Walk(std::size_t i, std::int32_t length, const UnitCounts& counts, Cursor& cursor, Visit&& visit) const;

    // Drops the titles before `first` and those `removed` says are removed, so that later
    // walks do not read them. Not while a walk runs.
    template <typename Removed>
    void Drop(std::size_t first, Removed&& removed);

    // Returns the number of titles held.
    std::size_t size() const { return held_; }

    // Writes the places p in [0, count) where the sum over classes of |query - counts[p]| is
    // at most `budget`, ascending, and returns how many there are, computed with `units` or the
    // widest this processor offers below them (with None, SSE2 where the processor is x86).
    // Precondition: count <= 512.
    static std::size_t Survivors(VectorUnits units, const UnitCounts* counts, std::size_t count,
                                 const UnitCounts& query, int budget, std::uint16_t* out);

private:
    static constexpr std::size_t kChunk = 512;

    // Writes the places p in [0, count) where the sum over classes of |query - counts[p]| is
    // at most `budget`, ascending, and returns how many there are. Precondition:
    // count <= kChunk.
    static std::size_t Survivors(const UnitCounts* counts, std::size_t count, const UnitCounts& query, int budget,
                                 std::uint16_t* out);

    static constexpr std::int32_t kBandWidth = 16;

    // Returns the title's number of units below 0x80.
    static std::int32_t KeyOf(TitleView title);

    // Returns the groups [first, end) whose length is within reach of a title of `length`
    // units: |length - other| <= kmax of the longer.
    std::pair<std::size_t, std::size_t> GroupsInReach(std::int32_t length) const;

    // Returns whether titles of group g can be within reach of a title of `length` units with
    // `key`, under the limit kmax of the pair's longer length (by the keys; the lengths are
    // GroupsInReach's to tell).
    bool BandInReach(std::size_t g, std::int32_t length, std::int32_t key, std::int32_t kmax) const {
        // |2x - d| <= budget for some x = key - otherKey, with d = length - other.
        const std::int32_t d = length - groupLength_[g];
        const std::int32_t budget = 2 * kmax - std::abs(d);
        const std::int32_t lowest = groupBandKey_[g];  // the band's keys: [lowest, lowest + kBandWidth)
        return 2 * (key - (lowest + kBandWidth - 1)) - d <= budget && d - 2 * (key - lowest) <= budget;
    }

    // Places the titles of the subset (ascending; all titles when null) by length and counts
    // their units.
    void Place(const std::span<const std::uint32_t>* subset, WorkTeam& team);

    const FoldedTitles& titles_;
    const DistanceLimitTable& limits_;
    std::unique_ptr<std::uint8_t[]> classOf_;  // by unit
    std::vector<std::int32_t> groupLength_;    // by group, ascending
    std::vector<std::int32_t> groupBandKey_;   // by group: the lowest key of its band, ascending within a length
    std::vector<std::size_t> groupBegin_;      // by group, one more: the end
    std::unique_ptr<std::uint32_t[]> title_;   // by place: the title
    std::unique_ptr<UnitCounts[]> counts_;     // by place: its unit counts
    std::size_t held_ = 0;
    std::size_t first_ = 0;     // no title before it is held
    std::uint64_t layout_ = 0;  // new whenever the places change, in every scan of the process

    // Returns a layout number no scan has had.
    static std::uint64_t NewLayout();
};

template <typename Visit>
void LengthScan::Walk(std::size_t i, std::int32_t length, const UnitCounts& counts, Cursor& cursor,
                      Visit&& visit) const {
    const std::uint32_t* const title = title_.get();
    if (cursor.layout_ != layout_) {
        cursor.ends_.assign(groupBegin_.begin() + 1, groupBegin_.end());
        cursor.layout_ = layout_;
    }
    const std::int32_t key = KeyOf(titles_[i]);
    const auto [firstGroup, endGroup] = GroupsInReach(length);
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        const std::int32_t other = groupLength_[g];
        const std::int32_t kmax = limits_(std::max(length, other));
        const std::int32_t gap = std::abs(length - other);
        assert(gap <= kmax);
        if (!BandInReach(g, length, key, kmax)) continue;
        // The group's titles after i, newest first: found back from where the thread's last
        // turn left them, which is a title or two further on.
        const std::size_t begin = groupBegin_[g];
        std::size_t& end = cursor.ends_[g];
        while (end > begin && title[end - 1] <= i) --end;
        std::uint16_t passed[kChunk];
        for (std::size_t from = begin; from < end; from += kChunk) {
            const std::size_t count = std::min(kChunk, end - from);
            const std::size_t survivors = Survivors(counts_.get() + from, count, counts, 2 * kmax - gap, passed);
            for (std::size_t s = 0; s < survivors; ++s) visit(title[from + passed[s]], other);
        }
    }
}

template <typename Removed>
void LengthScan::Drop(std::size_t first, Removed&& removed) {
    std::size_t out = 0;
    for (std::size_t g = 0; g < groupLength_.size(); ++g) {
        const std::size_t begin = groupBegin_[g];
        const std::size_t end = groupBegin_[g + 1];
        groupBegin_[g] = out;
        for (std::size_t p = begin; p < end && title_[p] >= first; ++p) {
            if (removed(title_[p])) continue;
            title_[out] = title_[p];
            counts_[out] = counts_[p];
            ++out;
        }
    }
    groupBegin_[groupLength_.size()] = out;
    held_ = out;
    first_ = first;
    layout_ = NewLayout();
}

}  // namespace quenfold
