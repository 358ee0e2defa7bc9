#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "similarity/CandidateIndex.h"
#include "similarity/CandidateSearch.h"
#include "similarity/DistanceLimit.h"
#include "similarity/FoldedTitles.h"
#include "similarity/LengthScan.h"
#include "similarity/WindowIndex.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// What the turns that took the length scan cost: how many, their cost in titles read, and
// the sum of their titles' lengths.
struct ScanRecord {
    std::uint64_t turns = 0;
    double cost = 0;
    double length = 0;
};

// The candidate filters of a list at one fixed threshold: the length scan always, the
// candidate index where a sample of titles says it pays, and the window index once the
// scan's turns show that it would (the turns of short alphabets at high thresholds). Read by
// several threads at once; changed only between turns.
class CandidateFilters {
public:
    // Builds the filters `search` asks for (none for ScanOnly), on the team.
    CandidateFilters(const FoldedTitles& folded, const DistanceLimitTable& limits, CandidateSearch search,
                     WorkTeam& team);

    // Builds the window index, once, when the scan turns so far cost more than its lookups
    // would. Does nothing after the first call. Not while a turn runs.
    void WeighWindows(const ScanRecord& record, WorkTeam& team);

    // Drops the titles before `first` and those `removed` says are removed from the scans and
    // the index. Not while a turn runs.
    template <typename Removed>
    void Drop(std::size_t first, Removed&& removed) {
        scan_.Drop(first, removed);
        if (index_) index_->Drop(first, removed);
        if (unwindowed_) unwindowed_->Drop(first, removed);
    }

    // Returns the number of titles the length scan holds.
    std::size_t Held() const { return scan_.size(); }

private:
    friend class CandidateFinder;

    // Builds the window index and the scan of the titles it leaves unfiltered, if it is usable.
    void BuildWindows(WorkTeam& team);

    const FoldedTitles& folded_;
    const DistanceLimitTable& limits_;
    CandidateSearch search_;
    LengthScan scan_;
    std::optional<CandidateIndex> index_;
    std::optional<WindowIndex> windows_;
    std::optional<LengthScan> unwindowed_;  // the titles without windows
    bool windowsWeighed_ = false;
};

// One thread's search for candidates, turn after turn with the titles ascending. Each turn
// takes the means that should cost least: the scan, the candidate index or the window index,
// judged from what each would read and from how many candidates each has left per title read
// so far on this thread. Costs are counted in titles read by the scan: a posting of an index
// costs a few (a random read), a lookup of the window index a few dozen (a cache miss), a
// comparison a hundred and more (thousands for long titles). Only the speed depends on the
// choice, never the result.
class CandidateFinder {
public:
    explicit CandidateFinder(std::size_t titles) : walker_(titles), windowWalker_(titles) {}

    // Calls visit(k, lengthOfK, counted) for title k after i that the filters leave as a
    // candidate for title i; every later title that can reach the threshold against it is
    // among them. `counted` tells that the length scan's unit counts passed the title, so that
    // a bag bound of the pair can be taken as tried. Titles the scans dropped are not visited;
    // others may be visited even if removed by now.
    template <typename Visit>
    void Find(const CandidateFilters& filters, std::size_t i, Visit&& visit);

    // Returns what this thread's scan turns cost.
    const ScanRecord& Scans() const { return scans_; }

    static constexpr double kLookupCost = 40.0;
    static constexpr double kIndexReadCost = 3.0;

    // Returns the cost of comparing with a title of `length` units under the limit kmax: a
    // setup, then table work that grows with the length and, for long titles, with its
    // square. A title of more than two words meets a band of blocks around the diagonal:
    // kmax / 64 + 1 of them, read only as far as the columns go, which a pair far apart
    // leaves after about 2 kmax, as the band narrows to nothing (half of it on average) and
    // in vector lanes (half the cost of a block each).
    static double ComparisonCost(std::int32_t length, std::int32_t kmax) {
        const auto units = static_cast<double>(length);
        const double table = units + units * units / 256.0;
        if (length <= 128) return 100.0 + table;
        const auto limit = static_cast<double>(std::max(kmax, 0));
        const double band = std::min(units, 2.0 * limit + 64.0) * (limit / 64.0 + 1.0) / 4.0;
        return 100.0 + std::min(table, band);
    }

private:
    enum Means { kScan, kIndex, kWindows };

    // Returns the estimated cost of reading `reads` titles or postings by the means, plus `fixed`.
    double Cost(Means means, std::size_t reads, double fixed, double comparison) const {
        const Rates& rates = rates_[means];
        return fixed + static_cast<double>(reads) * (kReadCost[means] + rates.visited / rates.read * comparison);
    }

    static constexpr double kReadCost[3] = {1.0, kIndexReadCost, 3.0};
    static constexpr double kKeep = 0.999;  // old turns weigh less and less: the rates follow the list
    struct Rates {
        double read;
        double visited;
    };
    // Rates to start from: the scan leaves few titles, the indexes more per posting.
    Rates rates_[3] = {{1000.0, 10.0}, {1000.0, 50.0}, {1000.0, 50.0}};
    CandidateWalker walker_;
    WindowWalker windowWalker_;
    LengthScan::Cursor scanCursor_;
    LengthScan::Cursor unwindowedCursor_;
    ScanRecord scans_;
};

template <typename Visit>
void CandidateFinder::Find(const CandidateFilters& filters, std::size_t i, Visit&& visit) {
    const std::int32_t length = filters.folded_.Length(i);
    const double comparison = ComparisonCost(length, filters.limits_(length));
    const CandidateSearch search = filters.search_;
    Means means = kScan;
    std::size_t reads = filters.scan_.Estimate(i, length);
    double least = Cost(kScan, reads, 0.0, comparison);
    const auto weigh = [&](Means other, std::size_t otherReads, double fixed, bool forced) {
        const double cost = Cost(other, otherReads, fixed, comparison);
        if (forced || cost < least) {
            means = other;
            reads = otherReads;
            least = cost;
        }
    };
    if (filters.index_) {
        const bool forced = search == CandidateSearch::IndexWherePossible;
        // Past this many postings, of which the walk reads those after i, the index costs more
        // than the scan.
        const double perPosting = Cost(kIndex, 1, 0.0, comparison) *
                                  static_cast<double>(filters.folded_.size() - i - 1) /
                                  static_cast<double>(filters.folded_.size());
        const double most = perPosting > 0.0 ? least / perPosting : 0.0;
        const std::size_t visits =
            walker_.Prepare(*filters.index_, filters.limits_, i, length,
                            forced || most >= 1e18 ? SIZE_MAX : static_cast<std::size_t>(most) + 1);
        if (visits != SIZE_MAX) weigh(kIndex, visits, 0.0, forced);
    }
    const double lookups = kLookupCost * static_cast<double>(length);
    if (filters.windows_ && (search == CandidateSearch::WindowsWherePossible || lookups < least)) {
        const std::size_t visits = windowWalker_.Prepare(*filters.windows_, filters.limits_, filters.folded_, i) +
                                   filters.unwindowed_->Estimate(i, length);
        weigh(kWindows, visits, lookups, search == CandidateSearch::WindowsWherePossible);
    }
    std::uint64_t visited = 0;
    const auto count = [&](std::uint32_t later) {
        ++visited;
        visit(later, filters.folded_.Length(later), false);
    };
    // The scans know the length of each title they pass: it is their group's.
    const auto countCounted = [&](std::uint32_t later, std::int32_t laterLength) {
        ++visited;
        visit(later, laterLength, true);
    };
    switch (means) {
        case kIndex: {
            // The index's candidates come one by one from postings all over memory: what a
            // comparison reads first of each is asked for a few candidates ahead, and the
            // candidates are visited in the same order, that far behind.
            constexpr std::size_t kAhead = 8;
            std::array<std::uint32_t, kAhead> ahead;
            std::size_t found = 0;
            walker_.Walk(*filters.index_, i, filters.folded_.Sketch(i).signature, [&](std::uint32_t later) {
                filters.folded_.Prefetch(later);
                std::uint32_t& slot = ahead[found++ % kAhead];
                if (found > kAhead) count(slot);
                slot = later;
            });
            for (std::size_t f = found > kAhead ? found - kAhead : 0; f < found; ++f) count(ahead[f % kAhead]);
            break;
        }
        case kWindows:
            windowWalker_.Walk(*filters.windows_, filters.folded_, i, count);
            filters.unwindowed_->Walk(i, length, filters.unwindowed_->CountsOf(filters.folded_[i]), unwindowedCursor_,
                                      countCounted);
            break;
        case kScan:
            filters.scan_.Walk(i, length, filters.scan_.CountsOf(filters.folded_[i]), scanCursor_, countCounted);
            break;
    }
    Rates& rates = rates_[means];
    rates.read = rates.read * kKeep + static_cast<double>(reads);
    rates.visited = rates.visited * kKeep + static_cast<double>(visited);
    if (means == kScan) {
        ++scans_.turns;
        scans_.cost += static_cast<double>(reads) + static_cast<double>(visited) * comparison;
        scans_.length += static_cast<double>(length);
    }
}

}  // namespace quenfold
