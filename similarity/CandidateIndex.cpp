#include "similarity/CandidateIndex.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <thread>

#include "similarity/ParallelRanges.h"

namespace quenfold {

CandidateIndex::CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength,
                               unsigned threads) {
    const std::size_t n = titles.size();
    const std::vector<std::int32_t>& limits = kmaxByLength;

    // How many titles hold each unit, then each unit's rank, rarest first.
    const std::size_t partCount = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 1024));
    std::vector<std::vector<std::uint32_t>> partHolders(partCount);
    ForEachRange(n, partCount, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t>& counts = partHolders[part];
        counts.assign(0x10000, 0);
        std::vector<std::uint32_t> lastSeen(0x10000, UINT32_MAX);
        for (std::size_t k = begin; k < end; ++k) {
            for (const char16_t unit : titles[k]) {
                if (lastSeen[unit] != k) {
                    lastSeen[unit] = static_cast<std::uint32_t>(k);
                    ++counts[unit];
                }
            }
        }
    });
    std::vector<std::uint32_t> holders = std::move(partHolders[0]);
    for (std::size_t part = 1; part < partCount; ++part) {
        for (std::size_t unit = 0; unit < 0x10000; ++unit) holders[unit] += partHolders[part][unit];
    }

    // Only units that occur get a rank; no title holds the others.
    std::vector<std::uint64_t> keys;
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
        if (holders[unit] != 0) keys.push_back((std::uint64_t{holders[unit]} << 16) | unit);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<char16_t> unitOfRank(keys.size());
    std::vector<std::uint32_t> rank(0x10000, 0);
    for (std::uint32_t r = 0; r < keys.size(); ++r) {
        unitOfRank[r] = static_cast<char16_t>(keys[r] & 0xFFFF);
        rank[keys[r] & 0xFFFF] = r;
    }

    // Each title's prefix: its first kmax + 1 tokens in rank order, as distinct units. The
    // titles are shared out in ranges among the threads, each filling its own part.
    unfilteredFlag_.assign(n, 0);
    struct Part {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::vector<Entry> units;
        std::vector<std::uint32_t> counts;  // units per title
        std::exception_ptr failure;
    };
    std::vector<Part> parts(partCount);
    const auto fill = [&](Part& part) {
        try {
            std::vector<std::uint32_t> tokens;
            part.counts.reserve(part.end - part.begin);
            for (std::size_t k = part.begin; k < part.end; ++k) {
                const TitleView title = titles[k];
                const auto prefix = static_cast<std::size_t>(limits[title.size()]) + 1;
                const std::size_t before = part.units.size();
                if (limits[title.size()] < 0) {
                    // Nothing can reach the threshold against this title: no partner at all.
                } else if (prefix > title.size() || title.size() > 0xFFFF) {
                    unfilteredFlag_[k] = 1;
                } else {
                    tokens.clear();
                    for (const char16_t unit : title) tokens.push_back(rank[unit]);
                    std::partial_sort(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(prefix), tokens.end());
                    // Equal units sit together in rank order, so comparing with the previous
                    // token is enough to keep each unit once.
                    for (std::size_t t = 0; t < prefix; ++t) {
                        if (t == 0 || tokens[t] != tokens[t - 1]) {
                            part.units.push_back({titles.Sketch(k).signature, unitOfRank[tokens[t]],
                                                  static_cast<std::uint16_t>(title.size()), static_cast<std::uint16_t>(t)});
                        }
                    }
                }
                part.counts.push_back(static_cast<std::uint32_t>(part.units.size() - before));
            }
        } catch (...) {
            part.failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t p = 0; p < partCount; ++p) {
            parts[p].begin = n * p / partCount;
            parts[p].end = n * (p + 1) / partCount;
        }
        for (std::size_t p = 1; p < partCount; ++p) helpers.emplace_back([&, p] { fill(parts[p]); });
        fill(parts[0]);
    }
    for (const Part& part : parts) {
        if (part.failure) std::rethrow_exception(part.failure);
    }

    titleOffsets_.reserve(n + 1);
    titleOffsets_.push_back(0);
    std::vector<std::size_t> perUnit(0x10001, 0);
    for (Part& part : parts) {
        for (const std::uint32_t count : part.counts) titleOffsets_.push_back(titleOffsets_.back() + count);
        for (const Entry& unit : part.units) ++perUnit[unit.title + 1u];
        titleUnits_.insert(titleUnits_.end(), part.units.begin(), part.units.end());
        part.units = {};
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (unfilteredFlag_[k] != 0) unfiltered_.push_back(static_cast<std::uint32_t>(k));
    }

    std::partial_sum(perUnit.begin(), perUnit.end(), perUnit.begin());
    const std::vector<std::size_t> unitBegin = perUnit;
    postings_.resize(titleUnits_.size());
    // Titles visited by length, then by index, so that each unit's postings come out grouped
    // by length with titles ascending within a length.
    std::vector<std::size_t> byLength(static_cast<std::size_t>(titles.MaxLength()) + 2, 0);
    for (std::size_t k = 0; k < n; ++k) ++byLength[static_cast<std::size_t>(titles.Length(k)) + 1];
    std::partial_sum(byLength.begin(), byLength.end(), byLength.begin());
    std::vector<std::uint32_t> titlesByLength(n);
    for (std::size_t k = 0; k < n; ++k) {
        titlesByLength[byLength[static_cast<std::size_t>(titles.Length(k))]++] = static_cast<std::uint32_t>(k);
    }
    for (const std::uint32_t k : titlesByLength) {
        for (const Entry& unit : UnitsOf(k)) {
            postings_[perUnit[unit.title]++] = {unit.signature, k, unit.length, unit.position};
        }
    }

    bucketOffsets_.reserve(0x10001);
    for (std::size_t unit = 0; unit < 0x10000; ++unit) {
        bucketOffsets_.push_back(buckets_.size());
        for (std::size_t p = unitBegin[unit]; p < unitBegin[unit + 1]; ++p) {
            if (p == unitBegin[unit] || postings_[p].length != postings_[p - 1].length) {
                buckets_.push_back({p, p, postings_[p].length});
            }
            buckets_.back().end = p + 1;
        }
    }
    bucketOffsets_.push_back(buckets_.size());
}

}  // namespace quenfold
