#include "similarity/CandidateIndex.h"

#include <algorithm>
#include <numeric>

namespace quenfold {

CandidateIndex::CandidateIndex(const FoldedTitles& titles, const std::vector<std::int32_t>& kmaxByLength) {
    const std::size_t n = titles.size();
    const std::vector<std::int32_t>& limits = kmaxByLength;

    // How many titles hold each unit, then each unit's rank, rarest first.
    std::vector<std::uint32_t> holders(0x10000, 0);
    std::vector<std::uint32_t> lastSeen(0x10000, UINT32_MAX);
    for (std::size_t k = 0; k < n; ++k) {
        for (const char16_t unit : titles[k]) {
            if (lastSeen[unit] != k) {
                lastSeen[unit] = static_cast<std::uint32_t>(k);
                ++holders[unit];
            }
        }
    }
    std::vector<std::uint32_t> order(0x10000);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return holders[a] < holders[b]; });
    std::vector<std::uint32_t> rank(0x10000);
    for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;

    // Each title's prefix: its first K + 1 tokens in rank order, as distinct units.
    titleOffsets_.reserve(n + 1);
    titleOffsets_.push_back(0);
    unfilteredFlag_.assign(n, 0);
    std::vector<std::size_t> perUnit(0x10001, 0);
    std::vector<char16_t> tokens;
    for (std::size_t k = 0; k < n; ++k) {
        const TitleView title = titles[k];
        const auto prefix = static_cast<std::size_t>(limits[title.size()]) + 1;
        if (limits[title.size()] < 0) {
            // Nothing can reach the threshold against this title: it needs no partner at all.
        } else if (prefix > title.size() || title.size() > 0xFFFF) {
            unfilteredFlag_[k] = 1;
            unfiltered_.push_back(static_cast<std::uint32_t>(k));
        } else {
            tokens.assign(title.begin(), title.end());
            std::partial_sort(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(prefix), tokens.end(),
                              [&](char16_t a, char16_t b) { return rank[a] < rank[b]; });
            // Equal units sit together in rank order, so comparing with the previous token
            // is enough to keep each unit once.
            for (std::size_t t = 0; t < prefix; ++t) {
                if (t == 0 || tokens[t] != tokens[t - 1]) {
                    titleUnits_.push_back({tokens[t], static_cast<std::uint16_t>(title.size()),
                                           static_cast<std::uint16_t>(t)});
                    ++perUnit[tokens[t] + 1u];
                }
            }
        }
        titleOffsets_.push_back(titleUnits_.size());
    }

    std::partial_sum(perUnit.begin(), perUnit.end(), perUnit.begin());
    postingOffsets_ = perUnit;
    postings_.resize(titleUnits_.size());
    for (std::size_t k = 0; k < n; ++k) {
        for (const Entry& unit : UnitsOf(k)) {
            postings_[perUnit[unit.title]++] = {static_cast<std::uint32_t>(k), unit.length, unit.position};
        }
    }
}

}  // namespace quenfold
