#include "similarity/CandidateIndex.h"

#include <algorithm>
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

CandidateIndex::CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength) {
    WorkTeam alone(1);
    Build(titles, kmaxByLength, alone);
}

CandidateIndex::CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength,
                               WorkTeam& team) {
    Build(titles, kmaxByLength, team);
}

void CandidateIndex::Build(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength, WorkTeam& team) {
    const std::size_t n = titles.size();
    const std::vector<std::int32_t>& limits = kmaxByLength;
    const std::size_t partCount = std::max<std::size_t>(1, std::min<std::size_t>(team.size(), n / 1024));

    // How often each unit occurs in the list, then each unit's rank, rarest first.
    const auto signatures = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    std::vector<std::vector<std::uint32_t>> partCounts(partCount);
    team.ForEachRange(n, partCount, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t>& counts = partCounts[part];
        counts.assign(kUnits, 0);
        for (std::size_t k = begin; k < end; ++k) {
            signatures[k] = titles.Sketch(k).signature;
            for (const char16_t unit : titles[k]) ++counts[unit];
        }
    });
    // Only units that occur get a rank; no title holds the others. From here on units are
    // known by their ranks, 0 .. ranks - 1, which keeps every table by unit as small as the
    // set of units the list uses.
    std::vector<std::uint64_t> keys;
    for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
        std::uint64_t occurrences = 0;
        for (const std::vector<std::uint32_t>& counts : partCounts) occurrences += counts[unit];
        if (occurrences != 0) keys.push_back((occurrences << 16) | unit);
    }
    partCounts = {};
    std::sort(keys.begin(), keys.end());
    const std::size_t ranks = keys.size();
    std::vector<std::uint16_t> rank(kUnits, 0);
    for (std::size_t r = 0; r < ranks; ++r) rank[keys[r] & 0xFFFF] = static_cast<std::uint16_t>(r);

    // Titles visited by length, then by index descending, so that each unit's postings come
    // out grouped by length with titles descending within a length. Everything built per
    // title is laid out in this order, so that threads taking consecutive ranges of it write
    // to memory of their own.
    std::vector<std::uint32_t> byLength(static_cast<std::size_t>(titles.MaxLength()) + 2, 0);
    for (std::size_t k = 0; k < n; ++k) ++byLength[static_cast<std::size_t>(titles.Length(k)) + 1];
    std::partial_sum(byLength.begin(), byLength.end(), byLength.begin());
    std::vector<std::uint32_t> titlesByLength(n);
    order_.resize(n);
    for (std::size_t k = n; k-- > 0;) {
        const std::uint32_t r = byLength[static_cast<std::size_t>(titles.Length(k))]++;
        titlesByLength[r] = static_cast<std::uint32_t>(k);
        order_[k] = r;
    }

    unfilteredFlag_.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t length = titles.Length(k);
        const std::int32_t kmax = limits[static_cast<std::size_t>(length)];
        if (kmax >= 0 && (kmax >= length || length > 0xFFFF)) {
            unfilteredFlag_[k] = 1;
            unfiltered_.push_back(static_cast<std::uint32_t>(k));
        }
    }
    // Room for each title's prefix: its first kmax + 1 tokens, which hold at most that many
    // distinct units. A title that nothing can reach the threshold against, or that is
    // unfiltered, has none.
    prefixBegin_.resize(n + 1);
    prefixCount_.resize(n);
    std::uint64_t room = 0;
    for (std::size_t r = 0; r < n; ++r) {
        prefixBegin_[r] = static_cast<std::uint32_t>(room);
        const std::uint32_t k = titlesByLength[r];
        const std::int32_t kmax = limits[static_cast<std::size_t>(titles.Length(k))];
        if (kmax >= 0 && unfilteredFlag_[k] == 0) room += static_cast<std::uint64_t>(kmax) + 1;
        // Postings are numbered in 32 bits; a list beyond that is left unindexed.
        if (room >= UINT32_MAX) {
            prefixBegin_.assign(n + 1, 0);
            prefixCount_.assign(n, 0);
            unfilteredFlag_.assign(n, 1);
            unfiltered_.resize(n);
            std::iota(unfiltered_.begin(), unfiltered_.end(), 0u);
            bucketOffsets_.assign(1, 0);
            return;
        }
    }
    prefixBegin_[n] = static_cast<std::uint32_t>(room);

    // The threads take consecutive ranges of that order. Each finds its titles' prefixes, as
    // distinct units, and counts the postings and buckets it gives each unit; a bucket that
    // runs over from one range into the next is split in two, which a walk does not mind.
    struct Part {
        std::vector<std::uint32_t> postings;  // per unit: how many, then where the next goes
        std::vector<std::uint32_t> buckets;   // per unit: how many, then where the next goes
        std::vector<std::int32_t> lastLength;  // per unit: the length of its latest bucket
    };
    std::vector<Part> parts(partCount);
    prefixUnits_ = std::make_unique_for_overwrite<PrefixUnit[]>(room);
    // The ranges hold about equal numbers of units: longer titles take longer.
    std::vector<std::size_t> rangeBegin(partCount + 1, n);
    rangeBegin[0] = 0;
    {
        std::uint64_t units = 0;
        std::size_t p = 1;
        const std::uint64_t total = titles.Units();
        for (std::size_t r = 0; r < n && p < partCount; ++r) {
            units += static_cast<std::uint64_t>(titles.Length(titlesByLength[r]));
            while (p < partCount && units * partCount >= total * p) rangeBegin[p++] = r + 1;
        }
    }
    const auto forEachPart = [&](auto&& work) {
        team.ForEachRange(partCount, partCount, [&](std::size_t p, std::size_t, std::size_t) {
            work(p, rangeBegin[p], rangeBegin[p + 1]);
        });
    };
    forEachPart([&](std::size_t p, std::size_t first, std::size_t last) {
        Part& part = parts[p];
        part.postings.assign(ranks, 0);
        part.buckets.assign(ranks, 0);
        part.lastLength.assign(ranks, -1);
        std::vector<std::uint32_t> best;
        for (std::size_t r = first; r < last; ++r) {
            const std::uint32_t k = titlesByLength[r];
            const std::size_t prefix = prefixBegin_[r + 1] - prefixBegin_[r];
            prefixCount_[r] = 0;
            if (prefix == 0) continue;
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
                if (part.lastLength[unit] != length) {
                    part.lastLength[unit] = length;
                    ++part.buckets[unit];
                }
            }
            prefixCount_[r] = count;
        }
    });

    // The postings and buckets by unit, then by range, turning the counts into positions.
    bucketOffsets_.assign(ranks + 1, 0);
    std::uint32_t postings = 0;
    std::uint32_t buckets = 0;
    for (std::size_t unit = 0; unit < ranks; ++unit) {
        bucketOffsets_[unit] = buckets;
        for (Part& part : parts) {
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
    bucketBegins_ = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t{buckets} + 1);
    bucketLengths_ = std::make_unique_for_overwrite<std::uint16_t[]>(buckets);
    bucketBegins_[buckets] = postings;

    // Each range fills in its postings and buckets, in the same order as it counted them.
    forEachPart([&](std::size_t p, std::size_t first, std::size_t last) {
        Part& part = parts[p];
        part.lastLength.assign(ranks, -1);
        for (std::size_t r = first; r < last; ++r) {
            const std::uint32_t k = titlesByLength[r];
            const std::int32_t length = titles.Length(k);
            for (const PrefixUnit& unit : std::span(prefixUnits_.get() + prefixBegin_[r], prefixCount_[r])) {
                if (part.lastLength[unit.rank] != length) {
                    part.lastLength[unit.rank] = length;
                    const std::uint32_t b = part.buckets[unit.rank]++;
                    bucketBegins_[b] = part.postings[unit.rank];
                    bucketLengths_[b] = static_cast<std::uint16_t>(length);
                }
                const std::uint32_t at = part.postings[unit.rank]++;
                postingTitles_[at] = k;
                postingSignatures_[at] = signatures[k];
                postingPositions_[at] = static_cast<std::uint8_t>(std::min<std::uint16_t>(unit.position, 255));
            }
        }
    });
}

}  // namespace quenfold
