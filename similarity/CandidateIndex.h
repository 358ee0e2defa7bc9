#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "similarity/FoldedTitles.h"
#include "similarity/TitleSignature.h"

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
// min(lenA - pA, lenB - pB) < max(lenA, lenB) - kmax proves the pair too far apart: the pair,
// if it could reach the threshold, passes this test at its first meeting and is examined
// there. The titles under a unit are grouped by length, so a probe skips whole lengths
// that the length bound |lenA - lenB| <= kmax or the position test rules out.
class CandidateIndex {
public:
    // One indexed title under a unit: its signature (TitleSignature), the title, its length,
    // and the position of the unit's first token in the title's token order.
    struct Entry {
        std::uint64_t signature;
        std::uint32_t title;
        std::uint16_t length;
        std::uint16_t position;
    };

    // Builds the index, sharing the work among `threads` threads. kmaxByLength[M] is
    // MaxDistanceReaching(threshold, M) for M = 0 .. titles.MaxLength().
    CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength, unsigned threads = 1);

    // Returns the units title k is indexed under, in token order (empty when unfiltered),
    // each with the position of its first token.
    std::span<const Entry> UnitsOf(std::size_t k) const {
        return {titleUnits_.data() + titleOffsets_[k], titleOffsets_[k + 1] - titleOffsets_[k]};
    }

    // Returns whether title k's prefix covers it all, so the index cannot exclude a partner.
    bool Unfiltered(std::size_t k) const { return unfilteredFlag_[k] != 0; }

    // The titles of one length under one unit: postings [begin, end), ascending by title.
    struct Bucket {
        std::size_t begin;
        std::size_t end;
        std::int32_t length;
    };

    // Returns the buckets of the unit, by ascending length.
    std::span<const Bucket> BucketsOf(char16_t unit) const {
        return {buckets_.data() + bucketOffsets_[unit], bucketOffsets_[unit + 1u] - bucketOffsets_[unit]};
    }

    // Returns posting p (an index from a Bucket).
    const Entry& Posting(std::size_t p) const { return postings_[p]; }

    // Returns the unfiltered titles, ascending.
    std::span<const std::uint32_t> UnfilteredTitles() const { return unfiltered_; }

private:
    std::vector<Entry> titleUnits_;  // here `title` holds the unit
    std::vector<std::size_t> titleOffsets_;
    std::vector<char> unfilteredFlag_;
    std::vector<Entry> postings_;              // by unit, then length, then title
    std::vector<Bucket> buckets_;
    std::vector<std::size_t> bucketOffsets_;  // per unit, 65537 entries
    std::vector<std::uint32_t> unfiltered_;
};

// One thread's walk through the index, turn after turn, with title indices ascending.
class CandidateWalker {
public:
    // Prepares for a list of `titles` titles.
    explicit CandidateWalker(std::size_t titles) : seen_(titles, 0) {}

    // Finds the postings a walk for title i (of length `length`) visits and returns how many
    // there are, or SIZE_MAX when the index cannot narrow title i (it is unfiltered). The
    // titles passed to Prepare never decrease; kmaxByLength is the one the index was built with.
    std::size_t Prepare(const CandidateIndex& index, const std::vector<std::int32_t>& kmaxByLength, std::size_t i,
                        std::int32_t length) {
        ranges_.clear();
        if (index.Unfiltered(i)) return SIZE_MAX;
        const auto kmaxOf = [&](std::int32_t m) { return kmaxByLength[static_cast<std::size_t>(m)]; };
        std::size_t visits = 0;
        for (const CandidateIndex::Entry& probe : index.UnitsOf(i)) {
            const std::int32_t probeRest = length - probe.position;
            const auto buckets = index.BucketsOf(static_cast<char16_t>(probe.title));
            const std::int32_t shortest = length - kmaxOf(length);
            auto bucket = std::lower_bound(buckets.begin(), buckets.end(), shortest,
                                           [](const CandidateIndex::Bucket& b, std::int32_t l) { return b.length < l; });
            for (; bucket != buckets.end(); ++bucket) {
                const std::int32_t other = bucket->length;
                const std::int32_t maxLen = std::max(length, other);
                const std::int32_t needed = maxLen - kmaxOf(maxLen);  // least overlap
                // Past here longer titles need more overlap than the probe has left
                // (length - kmax never falls as the length grows).
                if (other > length && needed > probeRest) break;
                if (needed > probeRest || std::abs(length - other) > kmaxOf(maxLen)) continue;
                // The first posting of a title after i (titles ascend within a bucket).
                std::size_t first = bucket->begin;
                std::size_t last = bucket->end;
                while (first < last) {
                    const std::size_t middle = first + (last - first) / 2;
                    if (index.Posting(middle).title <= i) {
                        first = middle + 1;
                    } else {
                        last = middle;
                    }
                }
                if (first == bucket->end) continue;
                ranges_.push_back({first, bucket->end, other - needed, kmaxOf(maxLen)});
                visits += bucket->end - first;
            }
        }
        const auto unfiltered = index.UnfilteredTitles();
        while (unfilteredCursor_ < unfiltered.size() && unfiltered[unfilteredCursor_] <= i) ++unfilteredCursor_;
        return visits + unfiltered.size() - unfilteredCursor_;
    }

    // Calls visit(k) once for every title k after i that the index leaves as a candidate for
    // title i (in no particular order); every title after i that can reach the threshold
    // against it is among them. `signature` is title i's TitleSignature.
    // Precondition: Prepare(index, ..., i, ...) returned a count.
    template <typename Visit>
    void Walk(const CandidateIndex& index, std::size_t i, std::uint64_t signature, Visit&& visit) {
        const auto stamp = static_cast<std::uint32_t>(i + 1);
        for (const Range& range : ranges_) {
            for (std::size_t p = range.begin; p < range.end; ++p) {
                const CandidateIndex::Entry& entry = index.Posting(p);
                if (entry.position > range.lastPosition) continue;
                // Units one title has and the other lacks, as far as the signatures tell.
                if (CountBits(signature & ~entry.signature) > range.kmax ||
                    CountBits(entry.signature & ~signature) > range.kmax) {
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
    // Postings [begin, end) to visit, of titles whose unit may sit at most at lastPosition.
    struct Range {
        std::size_t begin;
        std::size_t end;
        std::int32_t lastPosition;
        std::int32_t kmax;  // the distance limit of every pair in the range
    };
    std::vector<std::uint32_t> seen_;  // stamp i + 1: already visited in turn i
    std::vector<Range> ranges_;
    std::size_t unfilteredCursor_ = 0;
};

}  // namespace quenfold
