#include "similarity/CandidateIndex.h"

#include <algorithm>
#include <atomic>
#include <numeric>

namespace quenfold {

namespace {

constexpr std::size_t kUnits = 0x10000;

// Fills `best` with the `count` smallest ranks of the title's units, ascending.
// Precondition: count <= title.size().
void SmallestRanks(TitleView title, const std::vector<std::uint16_t>& rank, std::size_t count,
                   std::vector<std::uint32_t>& best) {
    best.clear();
    if (count > 32) {
        for (const char16_t unit : title) best.push_back(rank[unit]);
        std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(count), best.end());
        best.resize(count);
        return;
    }
    // A short sorted list, on the stack, that a rank enters only when it is below the
    // largest kept: most ranks of a title cost one comparison.
    std::uint32_t kept[32];
    std::size_t size = 0;
    const std::uint16_t* const ranks = rank.data();
    for (const char16_t unit : title) {
        const std::uint32_t r = ranks[unit];
        if (size == count) {
            if (r >= kept[count - 1]) continue;
            --size;
        }
        std::size_t at = size++;
        for (; at > 0 && kept[at - 1] > r; --at) kept[at] = kept[at - 1];
        kept[at] = r;
    }
    best.assign(kept, kept + size);
}

}  // namespace

CandidateIndex::CandidateIndex(const FoldedTitles& titles, const DistanceLimitTable& limits) {
    WorkTeam alone(1);
    Build(titles, limits, alone);
}

CandidateIndex::CandidateIndex(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team) {
    Build(titles, limits, team);
}

// The counts of a unit's postings and buckets in one part of the titles, in length order.
struct CandidateIndex::Part {
    std::vector<std::uint32_t> postings;   // per unit: how many, then where the next goes
    std::vector<std::uint32_t> buckets;    // per unit: how many, then where the next goes
    std::vector<std::int32_t> lastLength;  // per unit: the length of its latest bucket
};

// Each unit's rank, rarest first, and the number of ranks.
struct CandidateIndex::UnitRanks {
    std::vector<std::uint16_t> rank;  // by unit
    std::size_t count;
};

// The parts the titles in length order were cut into, each with its counts.
struct CandidateIndex::PrefixParts {
    std::vector<Part> parts;
    std::vector<std::size_t> rangeBegin;  // by part, one more: the end
};

void CandidateIndex::Build(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team) {
    const UnitRanks ranks = RankUnits(titles);
    const std::vector<std::uint32_t> titlesByLength = OrderByLength(titles);
    MarkUnfiltered(titles, limits);
    if (!ReservePrefixes(titles, limits, titlesByLength)) {
        OrderPrefixesByTitle();
        return;
    }
    PrefixParts parts = FindPrefixes(titles, ranks, titlesByLength, team);
    PlacePostings(parts, ranks.count);
    FillPostings(titles, titlesByLength, parts, ranks.count, team);
    OrderPrefixesByTitle();
}

void CandidateIndex::OrderPrefixesByTitle() {
    const std::size_t n = order_.size();
    titlePrefixBegin_.resize(n + 1);
    std::uint32_t units = 0;
    for (std::size_t k = 0; k < n; ++k) {
        titlePrefixBegin_[k] = units;
        units += prefixCount_[order_[k]];
    }
    titlePrefixBegin_[n] = units;
    titlePrefixUnits_ = std::make_unique_for_overwrite<PrefixUnit[]>(units);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t r = order_[k];
        std::copy_n(prefixUnits_.get() + prefixBegin_[r], prefixCount_[r],
                    titlePrefixUnits_.get() + titlePrefixBegin_[k]);
    }
    // The copies by place, and the places, are no longer read.
    prefixUnits_.reset();
    prefixBegin_ = {};
    prefixCount_ = {};
    order_ = {};
}

CandidateIndex::UnitRanks CandidateIndex::RankUnits(const FoldedTitles& titles) {
    // Only units that occur get a rank; no title holds the others. From here on units are
    // known by their ranks, 0 .. ranks - 1, which keeps every table by unit as small as the
    // set of units the list uses.
    std::vector<std::uint64_t> keys;
    for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
        const std::uint64_t occurrences = titles.UnitOccurrences()[unit];
        if (occurrences != 0) keys.push_back((std::min<std::uint64_t>(occurrences, UINT64_MAX >> 16) << 16) | unit);
    }
    std::sort(keys.begin(), keys.end());
    UnitRanks ranks{std::vector<std::uint16_t>(kUnits, 0), keys.size()};
    for (std::size_t r = 0; r < ranks.count; ++r) ranks.rank[keys[r] & 0xFFFF] = static_cast<std::uint16_t>(r);
    return ranks;
}

std::vector<std::uint32_t> CandidateIndex::OrderByLength(const FoldedTitles& titles) {
    const std::size_t n = titles.size();
    // Titles visited by length, then by index descending, so that each unit's postings come
    // out grouped by length with titles descending within a length. Everything built per
    // title is laid out in this order, so that threads taking consecutive ranges of it write
    // to memory of their own.
    // A counting sort by the rank of the length among the lengths met, so that its table
    // stays as small as the set of lengths however long the longest title is.
    const std::vector<std::int32_t>& lengths = titles.Lengths();
    const auto lengthRank = [&](std::size_t k) {
        return static_cast<std::size_t>(std::lower_bound(lengths.begin(), lengths.end(), titles.Length(k)) -
                                        lengths.begin());
    };
    std::vector<std::uint32_t> byLength(lengths.size() + 1, 0);
    for (std::size_t k = 0; k < n; ++k) ++byLength[lengthRank(k) + 1];
    std::partial_sum(byLength.begin(), byLength.end(), byLength.begin());
    std::vector<std::uint32_t> titlesByLength(n);
    order_.resize(n);
    for (std::size_t k = n; k-- > 0;) {
        const std::uint32_t r = byLength[lengthRank(k)]++;
        titlesByLength[r] = static_cast<std::uint32_t>(k);
        order_[k] = r;
    }
    return titlesByLength;
}

void CandidateIndex::MarkUnfiltered(const FoldedTitles& titles, const DistanceLimitTable& limits) {
    const std::size_t n = titles.size();
    unfilteredFlag_.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t length = titles.Length(k);
        const std::int32_t kmax = limits(length);
        if (kmax >= 0 && (kmax >= length || length > 0xFFFF)) {
            unfilteredFlag_[k] = 1;
            unfiltered_.push_back(static_cast<std::uint32_t>(k));
        }
    }
}

bool CandidateIndex::ReservePrefixes(const FoldedTitles& titles, const DistanceLimitTable& limits,
                                     std::span<const std::uint32_t> titlesByLength) {
    const std::size_t n = titles.size();
    // Room for each title's prefix: its first kmax + 1 tokens, which hold at most that many
    // distinct units. A title that nothing can reach the threshold against, or that is
    // unfiltered, has none.
    prefixBegin_.resize(n + 1);
    prefixCount_.resize(n);
    std::uint64_t room = 0;
    for (std::size_t r = 0; r < n; ++r) {
        prefixBegin_[r] = static_cast<std::uint32_t>(room);
        const std::uint32_t k = titlesByLength[r];
        const std::int32_t kmax = limits(titles.Length(k));
        if (kmax >= 0 && unfilteredFlag_[k] == 0) room += static_cast<std::uint64_t>(kmax) + 1;
        // Postings are numbered in 32 bits; a list beyond that is left unindexed.
        if (room >= UINT32_MAX) {
            prefixBegin_.assign(n + 1, 0);
            prefixCount_.assign(n, 0);
            unfilteredFlag_.assign(n, 1);
            unfiltered_.resize(n);
            std::iota(unfiltered_.begin(), unfiltered_.end(), 0u);
            bucketOffsets_.assign(1, 0);
            return false;
        }
    }
    prefixBegin_[n] = static_cast<std::uint32_t>(room);
    return true;
}

CandidateIndex::PrefixParts CandidateIndex::FindPrefixes(const FoldedTitles& titles, const UnitRanks& unitRanks,
                                                         std::span<const std::uint32_t> titlesByLength,
                                                         WorkTeam& team) {
    const std::size_t n = titles.size();
    // The threads take consecutive ranges of the length order. Each finds its titles' prefixes, as
    // distinct units, and counts the postings and buckets it gives each unit; a bucket that
    // runs over from one range into the next is split in two, which a walk does not mind.
    const std::size_t partCount = std::max<std::size_t>(1, std::min<std::size_t>(team.size(), n / 1024));
    const std::size_t ranks = unitRanks.count;
    const std::vector<std::uint16_t>& rank = unitRanks.rank;
    PrefixParts prefixParts{std::vector<Part>(partCount), std::vector<std::size_t>(partCount + 1, n)};
    std::vector<Part>& parts = prefixParts.parts;
    std::vector<std::size_t>& rangeBegin = prefixParts.rangeBegin;
    prefixUnits_ = std::make_unique_for_overwrite<PrefixUnit[]>(prefixBegin_[n]);
    // Finds title r's prefix and counts it into the part.
    const auto fillTitle = [&](Part& part, std::size_t r, std::vector<std::uint32_t>& best) {
        const std::uint32_t k = titlesByLength[r];
        const std::size_t prefix = prefixBegin_[r + 1] - prefixBegin_[r];
        prefixCount_[r] = 0;
        if (prefix == 0) return;
        const std::int32_t length = titles.Length(k);
        SmallestRanks(titles[k], rank, prefix, best);
        // Equal units sit together in rank order, so comparing with the previous token is
        // enough to keep each unit once.
        PrefixUnit* out = prefixUnits_.get() + prefixBegin_[r];
        std::uint16_t count = 0;
        for (std::size_t t = 0; t < prefix; ++t) {
            if (t > 0 && best[t] == best[t - 1]) continue;
            const std::uint32_t unit = best[t];
            out[count++] = {static_cast<std::uint16_t>(unit), static_cast<std::uint16_t>(t)};
            ++part.postings[unit];
            // The titles of a part are visited in order of length, forwards or backwards,
            // so each length a unit meets in the part starts one bucket.
            if (part.lastLength[unit] != length) {
                part.lastLength[unit] = length;
                ++part.buckets[unit];
            }
        }
        prefixCount_[r] = count;
    };
    const auto startPart = [&](Part& part) {
        part.postings.assign(ranks, 0);
        part.buckets.assign(ranks, 0);
        part.lastLength.assign(ranks, -1);
    };
    rangeBegin[0] = 0;
    if (partCount == 2 && n <= UINT32_MAX) {
        // Two threads meet wherever they get to: the first takes titles from the front, the
        // second from the back (going backwards), a few at a time, so that a core that runs
        // slower for a while, as cores here do, simply does fewer.
        constexpr std::size_t kChunk = 64;
        std::atomic<std::uint64_t> ends{n};  // front << 32 | back
        team.RunParts(2, [&](std::size_t p) {
            Part& part = parts[p];
            startPart(part);
            std::vector<std::uint32_t> best;
            for (std::uint64_t seen = ends.load(std::memory_order_relaxed);;) {
                const std::uint64_t front = seen >> 32;
                const std::uint64_t back = seen & UINT32_MAX;
                if (front >= back) break;
                const std::uint64_t take = std::min<std::uint64_t>(kChunk, back - front);
                const std::uint64_t claimed = p == 0 ? ((front + take) << 32 | back) : (front << 32 | (back - take));
                if (!ends.compare_exchange_weak(seen, claimed, std::memory_order_relaxed)) continue;
                if (p == 0) {
                    for (std::size_t r = front; r < front + take; ++r) fillTitle(part, r, best);
                } else {
                    for (std::size_t r = back; r-- > back - take;) fillTitle(part, r, best);
                }
                seen = ends.load(std::memory_order_relaxed);
            }
        });
        rangeBegin[1] = static_cast<std::size_t>(ends.load() >> 32);
    } else {
        // Ranges of about equal numbers of units: longer titles take longer.
        std::uint64_t units = 0;
        std::size_t p = 1;
        const std::uint64_t total = titles.Units();
        for (std::size_t r = 0; r < n && p < partCount; ++r) {
            units += static_cast<std::uint64_t>(titles.Length(titlesByLength[r]));
            while (p < partCount && units * partCount >= total * p) rangeBegin[p++] = r + 1;
        }
        team.RunParts(partCount, [&](std::size_t p) {
            startPart(parts[p]);
            std::vector<std::uint32_t> best;
            for (std::size_t r = rangeBegin[p]; r < rangeBegin[p + 1]; ++r) fillTitle(parts[p], r, best);
        });
    }
    return prefixParts;
}

void CandidateIndex::PlacePostings(PrefixParts& prefixParts, std::size_t ranks) {
    // The postings and buckets by unit, then by range, turning the counts into positions.
    bucketOffsets_.assign(ranks + 1, 0);
    std::uint32_t postings = 0;
    std::uint32_t buckets = 0;
    for (std::size_t unit = 0; unit < ranks; ++unit) {
        bucketOffsets_[unit] = buckets;
        for (Part& part : prefixParts.parts) {
            const std::uint32_t unitPostings = part.postings[unit];
            const std::uint32_t unitBuckets = part.buckets[unit];
            part.postings[unit] = postings;
            part.buckets[unit] = buckets;
            postings += unitPostings;
            buckets += unitBuckets;
        }
    }
    bucketOffsets_[ranks] = buckets;
    postingTitles_ = std::make_unique_for_overwrite<std::uint32_t[]>(postings);
    postingPositions_ = std::make_unique_for_overwrite<std::uint8_t[]>(postings);
    postingSignatures_ = std::make_unique_for_overwrite<std::uint64_t[]>(postings);
    buckets_ = std::make_unique_for_overwrite<Bucket[]>(std::size_t{buckets} + 1);
    buckets_[buckets] = {postings, 0};
}

void CandidateIndex::FillPostings(const FoldedTitles& titles, std::span<const std::uint32_t> titlesByLength,
                                  PrefixParts& prefixParts, std::size_t ranks, WorkTeam& team) {
    // Each range fills in its postings and buckets, forwards.
    const std::vector<std::size_t>& rangeBegin = prefixParts.rangeBegin;
    team.RunParts(prefixParts.parts.size(), [&](std::size_t p) {
        Part& part = prefixParts.parts[p];
        part.lastLength.assign(ranks, -1);
        for (std::size_t r = rangeBegin[p]; r < rangeBegin[p + 1]; ++r) {
            const std::uint32_t k = titlesByLength[r];
            const std::int32_t length = titles.Length(k);
            for (const PrefixUnit& unit : std::span(prefixUnits_.get() + prefixBegin_[r], prefixCount_[r])) {
                if (part.lastLength[unit.rank] != length) {
                    part.lastLength[unit.rank] = length;
                    const std::uint32_t b = part.buckets[unit.rank]++;
                    buckets_[b] = {part.postings[unit.rank], static_cast<std::uint16_t>(length)};
                }
                const std::uint32_t at = part.postings[unit.rank]++;
                postingTitles_[at] = k;
                postingSignatures_[at] = titles.Sketch(k).signature;
                postingPositions_[at] = static_cast<std::uint8_t>(std::min<std::uint16_t>(unit.position, 255));
            }
        }
    });
}

}  // namespace quenfold
