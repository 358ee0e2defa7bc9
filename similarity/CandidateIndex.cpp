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

    // Each part's units go to their place in titleUnits_, each part on its own thread.
    std::vector<std::size_t> partStart(partCount + 1, 0);
    for (std::size_t p = 0; p < partCount; ++p) partStart[p + 1] = partStart[p] + parts[p].units.size();
    titleOffsets_.resize(n + 1);
    titleUnits_.resize(partStart.back());
    ForEachRange(partCount, partCount, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
            std::size_t offset = partStart[p];
            std::size_t k = parts[p].begin;
            for (const std::uint32_t count : parts[p].counts) {
                titleOffsets_[k] = offset;
                offset += count;
                ++k;
            }
            std::copy(parts[p].units.begin(), parts[p].units.end(), titleUnits_.begin() + static_cast<std::ptrdiff_t>(partStart[p]));
            parts[p].units = {};
        }
    });
    titleOffsets_[n] = titleUnits_.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (unfilteredFlag_[k] != 0) unfiltered_.push_back(static_cast<std::uint32_t>(k));
    }

    // Titles visited by length, then by index, so that each unit's postings come out grouped
    // by length with titles ascending within a length.
    std::vector<std::size_t> byLength(static_cast<std::size_t>(titles.MaxLength()) + 2, 0);
    for (std::size_t k = 0; k < n; ++k) ++byLength[static_cast<std::size_t>(titles.Length(k)) + 1];
    std::partial_sum(byLength.begin(), byLength.end(), byLength.begin());
    std::vector<std::uint32_t> titlesByLength(n);
    for (std::size_t k = 0; k < n; ++k) {
        titlesByLength[byLength[static_cast<std::size_t>(titles.Length(k))]++] = static_cast<std::uint32_t>(k);
    }

    // The postings are scattered by consecutive ranges of titlesByLength, one per thread:
    // range p writes each unit's postings after those of the ranges before it.
    std::vector<std::vector<std::size_t>> nextPosting(partCount);
    ForEachRange(n, partCount, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::vector<std::size_t>& counts = nextPosting[p];
        counts.assign(0x10000, 0);
        for (std::size_t r = first; r < last; ++r) {
            for (const Entry& unit : UnitsOf(titlesByLength[r])) ++counts[unit.title];
        }
    });
    std::vector<std::size_t> unitBegin(0x10001, 0);
    for (std::size_t unit = 0; unit < 0x10000; ++unit) {
        std::size_t at = unitBegin[unit];
        for (std::size_t p = 0; p < partCount; ++p) {
            const std::size_t count = nextPosting[p][unit];
            nextPosting[p][unit] = at;
            at += count;
        }
        unitBegin[unit + 1] = at;
    }
    postings_.resize(titleUnits_.size());
    ForEachRange(n, partCount, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::vector<std::size_t>& next = nextPosting[p];
        for (std::size_t r = first; r < last; ++r) {
            const std::uint32_t k = titlesByLength[r];
            for (const Entry& unit : UnitsOf(k)) postings_[next[unit.title]++] = {unit.signature, k, unit.length, unit.position};
        }
    });

    // Buckets by ranges of units holding about equal shares of the postings, one per thread.
    std::vector<std::size_t> firstUnit(partCount + 1, 0x10000);
    for (std::size_t p = 0; p < partCount; ++p) {
        firstUnit[p] = static_cast<std::size_t>(
            std::lower_bound(unitBegin.begin(), unitBegin.end() - 1, postings_.size() * p / partCount) - unitBegin.begin());
    }
    std::vector<std::vector<Bucket>> partBuckets(partCount);
    std::vector<std::vector<std::size_t>> partOffsets(partCount);
    ForEachRange(partCount, partCount, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
            std::vector<Bucket>& buckets = partBuckets[p];
            for (std::size_t unit = firstUnit[p]; unit < firstUnit[p + 1]; ++unit) {
                partOffsets[p].push_back(buckets.size());
                for (std::size_t q = unitBegin[unit]; q < unitBegin[unit + 1]; ++q) {
                    if (q == unitBegin[unit] || postings_[q].length != postings_[q - 1].length) {
                        buckets.push_back({q, q, postings_[q].length});
                    }
                    buckets.back().end = q + 1;
                }
            }
        }
    });
    bucketOffsets_.reserve(0x10001);
    for (std::size_t p = 0; p < partCount; ++p) {
        for (const std::size_t offset : partOffsets[p]) bucketOffsets_.push_back(buckets_.size() + offset);
        buckets_.insert(buckets_.end(), partBuckets[p].begin(), partBuckets[p].end());
    }
    bucketOffsets_.push_back(buckets_.size());
}

}  // namespace quenfold
