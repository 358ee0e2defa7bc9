#include "similarity/GreedyScript.h"

#include <algorithm>
#include <cstddef>

namespace quenfold {

namespace {

// Returns how many of the next kAhead units of a from i and of b from j agree, pairwise.
constexpr std::size_t kAhead = 8;
std::size_t Agreement(TitleView a, std::size_t i, TitleView b, std::size_t j) {
    const std::size_t span = std::min({kAhead, a.size() - std::min(i, a.size()), b.size() - std::min(j, b.size())});
    std::size_t same = 0;
    for (std::size_t t = 0; t < span; ++t) same += a[i + t] == b[j + t] ? 1 : 0;
    return same;
}

}  // namespace

std::int32_t GreedyScriptCost(TitleView a, TitleView b, std::int32_t limit) {
    const std::size_t m = a.size();
    const std::size_t n = b.size();
    const auto beyond = static_cast<std::int64_t>(limit) + 1;
    std::size_t i = 0;
    std::size_t j = 0;
    std::int64_t cost = 0;
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
            continue;
        }
        ++cost;  // every step below is one edit
        if (i + 1 < m && j + 1 < n && a[i] == b[j + 1] && a[i + 1] == b[j]) {
            // A swap of a[i] and a[i + 1].
            i += 2;
            j += 2;
        } else {
            // A substitution, a deletion of a[i] or an insertion of b[j]: whichever leaves the
            // titles agreeing most over the next units, a substitution on a tie.
            const std::size_t substituted = Agreement(a, i + 1, b, j + 1);
            const std::size_t deleted = Agreement(a, i + 1, b, j);
            const std::size_t inserted = Agreement(a, i, b, j + 1);
            if (substituted >= deleted && substituted >= inserted) {
                ++i;
                ++j;
            } else if (deleted >= inserted) {
                ++i;
            } else {
                ++j;
            }
        }
        if (cost > limit || cost > 8 + static_cast<std::int64_t>((i + j) / 16))
            return static_cast<std::int32_t>(beyond);
    }
    // The units left on one side are deleted or inserted.
    cost += static_cast<std::int64_t>((m - i) + (n - j));
    return cost > limit ? static_cast<std::int32_t>(beyond) : static_cast<std::int32_t>(cost);
}

}  // namespace quenfold
