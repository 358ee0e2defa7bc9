#include "similarity/SimilarityRatio.h"

#include <algorithm>
#include <vector>

#include "similarity/ExactRatio.h"

namespace quenfold {

std::int32_t Min3(std::int32_t a, std::int32_t b, std::int32_t c) {
    std::int32_t r = a;
    if (b < r) r = b;
    if (c < r) r = c;
    return r;
}

Title FoldAsciiCase(TitleView title) {
    Title folded(title);
    for (char16_t& unit : folded) unit = FoldAsciiCase(unit);
    return folded;
}

std::int32_t EditDistance(TitleView a, TitleView b) {
    // P is the longer title (A on equal lengths); Q runs along the row.
    TitleView p = a;
    TitleView q = b;
    if (a.size() < b.size()) std::swap(p, q);

    std::size_t prefix = 0;
    while (prefix < q.size() && p[prefix] == q[prefix]) ++prefix;
    p.remove_prefix(prefix);
    q.remove_prefix(prefix);
    while (!q.empty() && p.back() == q.back()) {
        p.remove_suffix(1);
        q.remove_suffix(1);
    }

    const auto longLen = static_cast<std::int32_t>(p.size());
    const auto shortLen = static_cast<std::int32_t>(q.size());
    if (shortLen == 0) return longLen;

    // row[j] holds D[i-1][j] before cell (i, j) is computed and D[i][j] after.
    std::vector<std::int32_t> row(static_cast<std::size_t>(shortLen) + 1);
    for (std::int32_t k = 0; k <= shortLen; ++k) row[k] = k;

    // P[i] and Q[j] of the table are p[i - 1] and q[j - 1] here.
    for (std::int32_t i = 1; i <= longLen; ++i) {
        std::int32_t diag = i - 1;
        std::int32_t left = i;
        for (std::int32_t j = 1; j <= shortLen; ++j) {
            const std::int32_t up = row[j];
            std::int32_t value;
            if (p[i - 1] == q[j - 1]) {
                value = diag;
            } else if (i >= 2 && j >= 2 && p[i - 1] == q[j - 2] && q[j - 1] == p[i - 2]) {
                // A swap of two adjacent units takes the diagonal itself, so a chain of
                // overlapping swaps costs one edit.
                value = diag;
            } else {
                value = Min3(left, diag, up) + 1;
            }
            diag = up;
            row[j] = value;
            left = value;
        }
    }
    return row[shortLen];
}

double SimilarityRatio(TitleView a, TitleView b, bool ignoreCase) {
    const std::size_t maxLen = std::max(a.size(), b.size());
    if (maxLen == 0) return 1.0;
    std::int32_t d;
    if (ignoreCase) {
        const Title foldedA = FoldAsciiCase(a);
        const Title foldedB = FoldAsciiCase(b);
        d = EditDistance(foldedA, foldedB);
    } else {
        d = EditDistance(a, b);
    }
    return RatioFromDistance(d, static_cast<std::int32_t>(maxLen));
}

}  // namespace quenfold
