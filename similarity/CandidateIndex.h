#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "similarity/DistanceLimit.h"
#include "similarity/FoldedTitles.h"
#include "similarity/TitleSignature.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// An exact candidate index for a pass at one fixed threshold (prefix filtering on the
// multisets of code units).
//
// Every unit occurrence is a token; the r-th occurrence of unit u is the token (u, r), so the
// multiset intersection of two titles is the set intersection of their tokens. Tokens are
// ordered by how often their unit occurs in the list, rarest first (ties by unit, then r);
// any fixed order would do, and this one keeps the lists under each unit short.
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
// min(lenA - pA, lenB - pB) < max(lenA, lenB) - kmax proves the pair too far apart: the pair,
// if it could reach the threshold, passes this test at its first meeting and is examined
// there. The titles under a unit are grouped by length, so a probe skips whole lengths
// that the length bound |lenA - lenB| <= kmax or the position test rules out.
//
// The index is laid out for the walks that read it at random, turn after turn: postings as
// plain arrays of 32-bit title numbers, 8-bit positions and signatures, bucket bounds as
// 32-bit offsets with the lengths apart, and units by dense ranks, so that a walk reads few
// cache lines.
class CandidateIndex {
public:
    // A unit of a title's prefix, known by its rank, with the position of its first token in
    // the title's token order.
    struct PrefixUnit {
        std::uint16_t rank;
        std::uint16_t position;
    };

    // Builds the index, on the calling thread or shared among a team. `limits` holds the
    // distance limits of the threshold for the titles' lengths. Lists whose units cannot be
    // numbered in 32 bits get an index that narrows nothing (every title unfiltered).
    CandidateIndex(const FoldedTitles& titles, const DistanceLimitTable& limits);
    CandidateIndex(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team);

    // Returns the units title k is indexed under, in token order (empty when unfiltered).
    std::span<const PrefixUnit> UnitsOf(std::size_t k) const {
        return {titlePrefixUnits_.get() + titlePrefixBegin_[k], titlePrefixBegin_[k + 1] - titlePrefixBegin_[k]};
    }

    // Returns whether title k's prefix covers it all, so the index cannot exclude a partner.
    bool Unfiltered(std::size_t k) const { return unfilteredFlag_[k] != 0; }

    // Returns the buckets of the unit of that rank, [first, last), by ascending length. Each
    // bucket holds the titles of one length under the unit, postings [BucketBegin(b),
    // BucketBegin(b + 1)), descending by title, so that a turn reads the titles after its own
    // first.
    std::pair<std::uint32_t, std::uint32_t> BucketsOf(std::uint16_t rank) const {
        return {bucketOffsets_[rank], bucketOffsets_[rank + 1u]};
    }
    std::int32_t BucketLength(std::uint32_t b) const { return buckets_[b].length; }

    // Returns the first bucket in [first, last) (buckets of one unit) for titles of `length`
    // units or more, or last.
    std::uint32_t FirstBucketFrom(std::uint32_t first, std::uint32_t last, std::int32_t length) const {
        const Bucket* begin = buckets_.get();
        return static_cast<std::uint32_t>(
            std::lower_bound(begin + first, begin + last, length,
                             [](const Bucket& bucket, std::int32_t value) { return bucket.length < value; }) -
            begin);
    }

    // Returns the first bucket in [first, last) (buckets of one unit) whose length `past`
    // holds for, or last. Precondition: once `past` holds for a length, it holds for every
    // longer one.
    template <typename Past>
    std::uint32_t FirstBucketWhere(std::uint32_t first, std::uint32_t last, Past&& past) const {
        const Bucket* begin = buckets_.get();
        return static_cast<std::uint32_t>(
            std::partition_point(begin + first, begin + last,
                                 [&](const Bucket& bucket) { return !past(std::int32_t{bucket.length}); }) -
            begin);
    }
    std::uint32_t BucketBegin(std::uint32_t b) const { return buckets_[b].begin; }

    // Returns the title of posting p.
    std::uint32_t PostingTitle(std::uint32_t p) const { return postingTitles_[p]; }
    // Returns the position of the posting's unit in its title's token order, capped at 255
    // (a cap never rules out a pair: positions are only compared as upper bounds).
    std::int32_t PostingPosition(std::uint32_t p) const { return postingPositions_[p]; }

    // Returns the TitleSignature of posting p's title, kept beside the posting: on long lists
    // a table by title is too large for the cache, and a walk reads the postings in order.
    std::uint64_t PostingSignature(std::uint32_t p) const { return postingSignatures_[p]; }

    // Asks the memory for the first line of each array at posting p, for a walk soon after.
    void PrefetchPostings(std::uint32_t p) const {
        __builtin_prefetch(postingTitles_.get() + p);
        __builtin_prefetch(postingPositions_.get() + p);
        __builtin_prefetch(postingSignatures_.get() + p);
    }

    // Returns the unfiltered titles, ascending.
    std::span<const std::uint32_t> UnfilteredTitles() const { return unfiltered_; }

    // Drops the postings of the titles before `first` and of those `removed` says are removed,
    // so that the postings a walk reads lie side by side. Buckets stay (some empty). Not while
    // a walk runs.
    template <typename Removed>
    void Drop(std::size_t first, Removed&& removed);

private:
    struct Part;
    struct UnitRanks;
    struct PrefixParts;

    // Builds the index in the phases below, in this order.
    void Build(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team);
    // Returns each unit's rank, rarest first.
    static UnitRanks RankUnits(const FoldedTitles& titles);
    // Returns the titles in length order (see Build) and sets each title's place in it.
    std::vector<std::uint32_t> OrderByLength(const FoldedTitles& titles);
    // Copies the prefix units into title order.
    void OrderPrefixesByTitle();
    // Lists the titles whose prefix is the whole title.
    void MarkUnfiltered(const FoldedTitles& titles, const DistanceLimitTable& limits);
    // Sets where each title's prefix units go and returns true; returns false when the
    // postings cannot be numbered in 32 bits, leaving every title unfiltered.
    bool ReservePrefixes(const FoldedTitles& titles, const DistanceLimitTable& limits,
                         std::span<const std::uint32_t> titlesByLength);
    // Finds each title's prefix units, in parts on the team, and counts each unit's postings
    // and buckets per part.
    PrefixParts FindPrefixes(const FoldedTitles& titles, const UnitRanks& unitRanks,
                             std::span<const std::uint32_t> titlesByLength, WorkTeam& team);
    // Turns the counts into the places of each part's postings and buckets, and allocates them.
    void PlacePostings(PrefixParts& prefixParts, std::size_t ranks);
    // Fills in the postings and buckets, each part on its member.
    void FillPostings(const FoldedTitles& titles, std::span<const std::uint32_t> titlesByLength,
                      PrefixParts& prefixParts, std::size_t ranks, WorkTeam& team);

    // Filled by the constructor's parallel parts, so neither zeroed first nor grown.
    std::unique_ptr<PrefixUnit[]> prefixUnits_;
    std::vector<std::uint32_t> order_;        // per title: its place in length order, while building
    std::vector<std::uint32_t> prefixBegin_;  // by place: where the title's prefix units start
    std::vector<std::uint16_t> prefixCount_;  // by place: how many there are
    // The prefix units again, by title: turns take the titles in order.
    std::unique_ptr<PrefixUnit[]> titlePrefixUnits_;
    std::vector<std::uint32_t> titlePrefixBegin_;  // by title, one more: the end
    std::vector<char> unfilteredFlag_;
    std::vector<std::uint32_t> unfiltered_;
    std::unique_ptr<std::uint32_t[]> postingTitles_;  // by unit, then length, then title descending
    std::unique_ptr<std::uint8_t[]> postingPositions_;
    std::unique_ptr<std::uint64_t[]> postingSignatures_;
    // A bucket's first posting and its titles' length side by side: a probe searches the
    // lengths and then reads the postings' bounds.
    struct Bucket {
        std::uint32_t begin;
        std::uint16_t length;
    };
    std::unique_ptr<Bucket[]> buckets_;         // one more than the buckets: the end
    std::vector<std::uint32_t> bucketOffsets_;  // by rank, one more than the ranks
};

template <typename Removed>
void CandidateIndex::Drop(std::size_t first, Removed&& removed) {
    const std::uint32_t buckets = bucketOffsets_.empty() ? 0 : bucketOffsets_.back();
    std::uint32_t out = 0;
    for (std::uint32_t b = 0; b < buckets; ++b) {
        const std::uint32_t begin = buckets_[b].begin;
        const std::uint32_t end = buckets_[b + 1].begin;  // not yet moved: buckets are done in order
        buckets_[b].begin = out;
        // Titles descend within a bucket: those before `first` end it.
        for (std::uint32_t p = begin; p < end && postingTitles_[p] >= first; ++p) {
            const std::uint32_t title = postingTitles_[p];
            if (removed(title)) continue;
            postingTitles_[out] = title;
            postingPositions_[out] = postingPositions_[p];
            postingSignatures_[out] = postingSignatures_[p];
            ++out;
        }
    }
    if (buckets != 0) buckets_[buckets].begin = out;
}

// One thread's walk through the index, turn after turn, with title indices ascending.
class CandidateWalker {
public:
    // Prepares for a list of `titles` titles.
    explicit CandidateWalker(std::size_t titles) : titles_(titles) {}

    // Finds the postings a walk for title i (of length `length`) visits and returns about how
    // many there are, or SIZE_MAX when the index cannot narrow title i (it is unfiltered) or
    // when there are more than `most` postings in all (where another means costs less
    // anyway); then Walk must not follow. The titles passed to Prepare never decrease;
    // `limits` are those the index was built with.
    std::size_t Prepare(const CandidateIndex& index, const DistanceLimitTable& limits, std::size_t i,
                        std::int32_t length, std::size_t most = SIZE_MAX) {
        ranges_.clear();
        if (index.Unfiltered(i)) return SIZE_MAX;
        if (seen_.empty()) seen_.assign(titles_, 0);  // on first use: many passes never walk
        const DistanceLimitTable& kmaxOf = limits;
        limits_ = &limits;
        length_ = length;
        const std::int32_t shortest = length - kmaxOf(length);
        std::size_t postings = 0;
        for (const CandidateIndex::PrefixUnit& probe : index.UnitsOf(i)) {
            // A pair needs maxLen - kmax(maxLen) units in common (its least overlap), and the
            // probe leaves probeRest of this title's units. That need never falls as the
            // longer length grows (kmax grows by one unit at most), so the lengths a probe
            // allows are those from `shortest` up to the first longer one that needs more:
            // a run of the unit's buckets, which are held by ascending length. (A longer
            // length within the need is within kmax too: its need is at most
            // probeRest <= length.)
            const std::int32_t probeRest = length - probe.position;
            if (length - kmaxOf(length) > probeRest) continue;
            auto [first, last] = index.BucketsOf(probe.rank);
            first = index.FirstBucketFrom(first, last, shortest);
            const std::uint32_t end = index.FirstBucketWhere(first, last, [&](std::int32_t other) {
                return other > length && other - kmaxOf(other) > probeRest;
            });
            if (first == end) continue;
            ranges_.push_back({first, end});
            postings += index.BucketBegin(end) - index.BucketBegin(first);
            index.PrefetchPostings(index.BucketBegin(first));
            // A title of common units (English words in a Chinese list) meets long lists at
            // its first units already: the rest need not be looked up.
            if (postings > most) return SIZE_MAX;
        }
        const auto unfiltered = index.UnfilteredTitles();
        while (unfilteredCursor_ < unfiltered.size() && unfiltered[unfilteredCursor_] <= i) ++unfilteredCursor_;
        // The walk stops at the first title up to i in each range; finding where would cost a
        // search per range, so the count is estimated from the share of titles after i.
        const double after = static_cast<double>(seen_.size() - i - 1) / static_cast<double>(seen_.size());
        return static_cast<std::size_t>(static_cast<double>(postings) * after) + unfiltered.size() - unfilteredCursor_;
    }

    // Calls visit(k) once for every title k after i that the index leaves as a candidate for
    // title i (in no particular order); every title after i that can reach the threshold
    // against it is among them. `signature` is title i's TitleSignature.
    // Precondition: Prepare(index, ..., i, ...) returned a count.
    template <typename Visit>
    void Walk(const CandidateIndex& index, std::size_t i, std::uint64_t signature, Visit&& visit) {
        const auto stamp = static_cast<std::uint32_t>(i + 1);
        for (const Range& range : ranges_) {
            for (std::uint32_t bucket = range.first; bucket < range.end; ++bucket) {
                const std::int32_t other = index.BucketLength(bucket);
                const std::int32_t maxLen = std::max(length_, other);
                const std::int32_t kmax = (*limits_)(maxLen);
                // The unit sits at most here in a title of the bucket that can share enough.
                const std::int32_t lastPosition = other - (maxLen - kmax);
                // Titles descend within a bucket: those after i come first.
                const std::uint32_t end = index.BucketBegin(bucket + 1);
                for (std::uint32_t p = index.BucketBegin(bucket); p < end; ++p) {
                    const std::uint32_t title = index.PostingTitle(p);
                    if (title <= i) break;
                    if (index.PostingPosition(p) > lastPosition) continue;
                    // Units one title has and the other lacks, as far as the signatures tell.
                    const std::uint64_t otherSignature = index.PostingSignature(p);
                    if (SignaturesExceed(signature, otherSignature, kmax)) continue;
                    if (seen_[title] == stamp) continue;
                    seen_[title] = stamp;
                    visit(title);
                }
            }
        }
        const auto unfiltered = index.UnfilteredTitles();
        for (std::size_t c = unfilteredCursor_; c < unfiltered.size(); ++c) visit(unfiltered[c]);
    }

private:
    // Buckets [first, end) of one unit to visit.
    struct Range {
        std::uint32_t first;
        std::uint32_t end;
    };
    const DistanceLimitTable* limits_ = nullptr;  // of the last Prepare
    std::int32_t length_ = 0;                     // of the last Prepare's title
    std::size_t titles_;
    std::vector<std::uint32_t> seen_;  // stamp i + 1: already visited in turn i
    std::vector<Range> ranges_;
    std::size_t unfilteredCursor_ = 0;
};

}  // namespace quenfold
