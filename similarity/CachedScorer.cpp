#include "similarity/CachedScorer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdlib>

#include "similarity/GreedyScript.h"
#include "similarity/LaneKernel.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/TitleSignature.h"

// Why the fast distance equals EditDistance, cell for cell.
//
// Let D be the table of EditDistance on the remainders P (rows) and Q (columns) after the
// common prefix and suffix are dropped, with diag = D[i-1][j-1], up = D[i-1][j] and
// left = D[i][j-1].
//
// 1. Neighbouring cells differ by at most one, and D[i][j] - diag is 0 or 1. By induction
//    over the cells in the order they are filled: the borders D[0][j] = j and D[i][0] = i
//    have the property. For an inner cell, up and diag are neighbours in row i-1 and left
//    and diag are neighbours in column j-1, so up, left >= diag - 1 and rule 3 gives
//    min(left, diag, up) + 1 >= diag; it also gives at most diag + 1. Rules 1 and 2 give
//    diag. So D[i][j] is diag or diag + 1, hence within one of left and of up too (both are
//    at most diag + 1 and D[i][j] >= diag, while D[i][j] <= left + 1, up + 1 by the
//    formula below).
// 2. Hence, whenever rule 1 or 2 applies, diag = min(diag, left + 1, up + 1), and rule 3 is
//    min(diag + 1, left + 1, up + 1). The table is the ordinary Levenshtein table with the
//    match predicate
//        M(i, j) = P[i] = Q[j]  or  (i >= 2, j >= 2, P[i] = Q[j-1] and P[i-1] = Q[j]).
//    The bit-parallel algorithm of Myers (in Hyyro's column form) derives each column of
//    vertical differences from the previous one using only this cell recurrence and the
//    column's match bits, whatever they are; so it computes this table when fed, for
//    column j, the bit vector M(., j) = Peq[Q[j]] | (Peq[Q[j-1]] & (Peq[Q[j]] << 1)),
//    where bit i-1 of Peq[c] says P[i] = c. The shift moves "P[i-1] = Q[j]" to bit i-1;
//    it brings in zero at row 1 and the previous column is taken as empty at j = 1, which
//    are the conditions i >= 2 and j >= 2. Between 64-bit words the shift carries the top
//    bit of the lower word.
// 3. The predicate is symmetric: swapping P and Q with i and j gives the same condition.
//    So the transposed table is the table of the swapped titles and D[L][S] does not
//    depend on which title runs along the rows. The common prefix and suffix do not depend
//    on it either. The kept title can thus always be the bit-vector pattern, whatever the
//    lengths. Its Peq rows are built once for the whole title; a comparison reads them
//    shifted by the length of the common prefix, so row 1 is the first unit after the
//    prefix and nothing in the prefix is looked at.
// 4. Bounds that prove a distance too large without the table:
//    - d >= |lenA - lenB|: the common prefix and suffix are as long on both sides, and
//      D[i][j] >= |i - j| since a step changes i - j by at most one (rules 1 and 2 move
//      diagonally, rule 3 by one).
//    - d >= the bag distance, max(|A \ B|, |B \ A|) on the multisets of units. Read D[i][j]
//      >= bag(P[1..i], Q[1..j]) by induction: a rule 3 step adds one unit to one side and
//      changes the bag distance by at most one; rule 1 adds the same unit to both sides,
//      which leaves the differences unchanged; rule 2 adds P[i-1] P[i] and Q[j-1] Q[j],
//      the same two units, so bag(P[1..i], Q[1..j]) <= bag(P[1..i-2], Q[1..j-2]) <= the
//      diagonal two steps back <= diag (the diagonal never decreases, by point 1). The
//      prefix and suffix are common to both titles, so the bag distance of the remainders
//      is that of the whole titles.
//    - BagDistanceBound (TitleSketch.h) is below the bag distance.
//    - Early exit: after column j the last row holds D[m][j], and each later column lowers
//      it by at most one, so D[m][n] >= D[m][j] - (n - j).
// 5. Point 2 makes D a shortest-path table: D[i][j] is the least cost of a path from (0, 0)
//    to (i, j) in steps down or right (cost 1) or diagonal (cost 0 where M(i, j), else 1).
//    With k = kmax and rem(i, j) = |(m - i) - (n - j)|, a lower bound of the cost from (i, j)
//    to (m, n), call a cell live when D[i][j] + rem(i, j) <= k. Every cell of a cheapest path
//    to a live cell is live (the cost to it plus the cells' distance bounds the rest), and
//    D[m][n] <= k exactly when (m, n) is live. The banded kernel computes, column by column,
//    only a range of 64-row blocks that holds every live cell of the column:
//    - The column-by-column algorithm is exact for any boundary values whose neighbours
//      differ by at most one: each cell is min(diag + 1 - M, left + 1, up + 1), which keeps
//      every difference within one. So the kernel may invent boundary values where it
//      leaves cells out, and computes the min-plus table X of the band with them. It invents
//      only values at least D: above a dropped top block, the row grows by one per column
//      (D grows by at most one); a block joining at the bottom starts one more per row than
//      the value above it (D grows by at most one per row). Then X >= D everywhere, and
//      X = D on live cells, whose cheapest paths run inside the band.
//    - X never differs by more than one between neighbours, so within a block, from the
//      values in its first row t and its last row r, X[i] >= X[t] - (i - t) and X[i] >= X[r] - (r - i). A block holds
//      no live cell when max(X[t] - (r - t) + rem(r), X[r] - (r - t) + rem(t)) > k: -i + rem(i) never grows with i and
//      i + rem(i) never shrinks. Such a block is dropped from either end of the range; block 0 only once row 0 is not
//      live either (D[0][j] = j), since paths leave row 0 into it. A cell of a dropped top block is never live later:
//      its cheapest path crosses the drop column in or above that block. Below a dropped block the kernel takes no
//      cross match in the first row: its diagonal cell is not live, so leaving the match out keeps X >= D and changes
//      no live cell.
//    - A live cell of the block below the range at column j, outside it at column j - 1,
//      is reached down column j from the range's last row r: through (r, j - 1) or (r, j),
//      so D >= X[r][j - 1] + (i - r - 1). The block joins when X[r][j - 1] + rem(r + 1, j)
//      <= k, and the next one is tested the same way.
//    When the range empties, no cell of the column is live and d > k. Otherwise the answer
//    is X[m][n] when the last block is in the range and its value is at most k.
// 6. The min-plus table of point 5 gives the same distance on the whole titles as on the
//    remainders, so the vector lanes may skip dropping the prefix and suffix. A common last
//    unit: D[L+1][S+1] = diag by the match, and no less since the diagonal never decreases.
//    A common first unit x: the table of xA' against xB' from row and column 1 on is the table
//    of A' against B' (the same borders, D[1][j+1] = j and D[i+1][1] = i), except for cross
//    matches it adds in the first row and column, at cells (1, j) where A'[1] = B'[j-1] and
//    B'[j] = x. Such a match offers diag = j - 1; but A'[1] = B'[j-1] is a plain match at
//    (1, j - 1), whose value is then j - 2, so the cell is at most j - 1 without it. The first
//    row and column keep their values, and so does every cell after them.
// 7. The live cells of column j lie in rows j + low to j + low + k, low being
//    ceil((m - n - k) / 2) (from |i - j| + rem(i, j) <= D[i][j] + rem(i, j) <= k). With
//    k <= 62 (or 126) the diagonal kernel keeps one word (or two) per column for rows j + low
//    to j + low + 63 (or 127): it moves the previous column's vectors up one bit, invents one
//    more than the row above for the new last row (never live, as 63 > k, or 127 > k), and
//    takes +1 from the row above the band, as in point 5. Rows 0 and above are given j - i, which the cell rule
//    reproduces from the border D[0][j] = j, with no units to match. A cross match in the band's first row reads the
//    unit of the row above it, whose cell was in the band one column before.

namespace quenfold {

namespace {

std::atomic<std::uint64_t> g_preparations{0};

// Returns the 64 bits from bit s of `low` on, continuing into `high` (s < 64).
inline std::uint64_t Join(std::uint64_t low, std::uint64_t high, unsigned s) {
    return (low >> s) | ((high << 1) << (63 - s));
}

// The match words of a unit, read from dense rows.
struct DenseColumns {
    const PatternTable& table;
    struct Column {
        const std::uint64_t* words;
        std::uint64_t Word(std::size_t w) const { return words[w]; }
    };
    Column operator()(char16_t unit) const { return {table.RowWords(table.Row(unit))}; }
};

// The match words of a unit, read from the tables of the blocks.
struct BlockColumns {
    const PatternTable& table;
    struct Column {
        const PatternTable* table;
        char16_t unit;
        std::uint64_t Word(std::size_t w) const { return table->BlockWord(w, unit); }
    };
    Column operator()(char16_t unit) const { return {&table, unit}; }
};

}  // namespace

void CachedScorer::Reset(TitleView kept, const TitleSketch& keptSketch) {
    assert(IsAsciiFolded(kept));
    kept_.assign(kept);
    sketch_ = keptSketch;
    table_.Build(kept_, allowance_);
    preparation_ = g_preparations.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool CachedScorer::BagDistanceExceeds(TitleView later, std::int32_t kmax, ScorerWorkspace& workspace) const {
    // The bag distance is max(lenA, lenB) - common, common being the units both titles hold
    // (as multisets); it exceeds kmax unless `needed` units are common.
    const auto lenA = static_cast<std::int32_t>(kept_.size());
    const auto lenB = static_cast<std::int32_t>(later.size());
    const std::int32_t needed = std::max(lenA, lenB) - kmax;
    if (needed <= 0) return false;
    // The workspace keeps the kept title's counts between comparisons: each comparison takes
    // the units it reads out and puts them back.
    if (workspace.countsOf_ != preparation_) {
        workspace.counts_.assign(table_.Counts().begin(), table_.Counts().end());
        workspace.countsOf_ = preparation_;
    }
    if (workspace.bagRows_.size() < later.size()) workspace.bagRows_.resize(later.size());
    std::int32_t* counts = workspace.counts_.data();  // row 0 (units the kept title lacks) never above 0
    std::uint32_t* rows = workspace.bagRows_.data();
    const std::int32_t missesAllowed = lenB - needed;
    std::int32_t common = 0;
    std::int32_t read = 0;
    // Reads until the answer is known: enough units in common, or too many missed.
    while (read < lenB && common < needed && read - common <= missesAllowed) {
        const std::uint32_t row = table_.Row(later[static_cast<std::size_t>(read)]);
        rows[read++] = row;
        common += counts[row] > 0;
        --counts[row];
    }
    for (std::int32_t k = 0; k < read; ++k) ++counts[rows[k]];
    return common < needed;
}

// The check reads the later title twice, about what half a block of one column of table
// work costs per unit. So it pays where the share of pairs it proves too far, times the
// block-columns an average comparison computes, is above half the later title's length.
// Both are taken from the recent record; every 16th pair it is made anyway, so that the
// record follows the titles.
bool CachedScorer::BagCheckPays(std::size_t n, ScorerWorkspace& workspace) const {
    if (workspace.bagChecks_ >= 8 && workspace.kernelCalls_ > 0) {
        const std::uint64_t averageWork = workspace.kernelWork_ / workspace.kernelCalls_;
        if (2 * workspace.bagProofs_ * averageWork < workspace.bagChecks_ * n && ++workspace.bagSkips_ % 16 != 0) {
            return false;
        }
    }
    if (workspace.bagChecks_ == 64) {
        workspace.bagChecks_ /= 2;
        workspace.bagProofs_ /= 2;
    }
    ++workspace.bagChecks_;
    return true;
}

template <typename Columns>
std::int32_t CachedScorer::SingleWord(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                                      std::int32_t kmax) const {
    const std::size_t w = offset / 64;
    const auto s = static_cast<unsigned>(offset % 64);
    const std::uint64_t last = std::uint64_t{1} << (m - 1);
    std::uint64_t pv = ~std::uint64_t{0};
    std::uint64_t mv = 0;
    std::uint64_t previous = 0;
    auto score = static_cast<std::int32_t>(m);
    auto remaining = static_cast<std::int32_t>(text.size());
    for (const char16_t unit : text) {
        const auto column = columns(unit);
        const std::uint64_t e = Join(column.Word(w), column.Word(w + 1), s);
        const std::uint64_t eq = e | (previous & (e << 1));
        previous = e;
        const std::uint64_t xv = eq | mv;
        const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        score += static_cast<std::int32_t>((ph & last) != 0) - static_cast<std::int32_t>((mh & last) != 0);
        ph = (ph << 1) | 1;  // the top row grows by one per column
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
        if (score - --remaining > kmax) return kmax + 1;
    }
    return score;
}

template <typename Columns>
std::int32_t CachedScorer::TwoWords(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                                    std::int32_t kmax) const {
    const std::size_t w = offset / 64;
    const auto s = static_cast<unsigned>(offset % 64);
    const auto lastBit = static_cast<unsigned>(m - 65);
    std::uint64_t pv0 = ~std::uint64_t{0};
    std::uint64_t pv1 = ~std::uint64_t{0};
    std::uint64_t mv0 = 0;
    std::uint64_t mv1 = 0;
    std::uint64_t previous0 = 0;
    std::uint64_t previous1 = 0;
    auto score = static_cast<std::int32_t>(m);
    auto remaining = static_cast<std::int32_t>(text.size());
    for (const char16_t unit : text) {
        const auto column = columns(unit);
        const std::uint64_t a1 = column.Word(w + 1);
        const std::uint64_t e0 = Join(column.Word(w), a1, s);
        const std::uint64_t e1 = Join(a1, column.Word(w + 2), s);
        std::uint64_t eq0 = e0 | (previous0 & (e0 << 1));
        std::uint64_t eq1 = e1 | (previous1 & ((e1 << 1) | (e0 >> 63)));
        previous0 = e0;
        previous1 = e1;

        // The first word, entered by +1 from the top row.
        const std::uint64_t xv0 = eq0 | mv0;
        const std::uint64_t xh0 = (((eq0 & pv0) + pv0) ^ pv0) | eq0;
        std::uint64_t ph0 = mv0 | ~(xh0 | pv0);
        std::uint64_t mh0 = pv0 & xh0;
        const std::uint64_t hp = ph0 >> 63;
        const std::uint64_t hn = mh0 >> 63;
        ph0 = (ph0 << 1) | 1;
        mh0 <<= 1;
        pv0 = mh0 | ~(xv0 | ph0);
        mv0 = ph0 & xv0;

        // The second word, entered by the first word's last horizontal difference.
        const std::uint64_t xv1 = eq1 | mv1;
        eq1 |= hn;
        const std::uint64_t xh1 = (((eq1 & pv1) + pv1) ^ pv1) | eq1;
        std::uint64_t ph1 = mv1 | ~(xh1 | pv1);
        std::uint64_t mh1 = pv1 & xh1;
        score += static_cast<std::int32_t>((ph1 >> lastBit) & 1) - static_cast<std::int32_t>((mh1 >> lastBit) & 1);
        ph1 = (ph1 << 1) | hp;
        mh1 = (mh1 << 1) | hn;
        pv1 = mh1 | ~(xv1 | ph1);
        mv1 = ph1 & xv1;
        if (score - --remaining > kmax) return kmax + 1;
    }
    return score;
}

template <int Words, typename Columns>
std::int32_t CachedScorer::Diagonal(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                                    std::int32_t kmax) const {
    constexpr std::int32_t kRows = 64 * Words;
    const auto rows = static_cast<std::int32_t>(m);
    const auto n = static_cast<std::int32_t>(text.size());
    const std::int32_t gap = rows - n;
    const std::size_t words = table_.Words();
    // Bit p holds row j + low + p at column j: the band of point 7, every live row included.
    const std::int32_t low = -((kmax - gap) / 2);
    // Rows at or above 0 hold j - i, row 0 included; so at column 0, |i|: the vertical
    // differences are -1 down to row 0 (bits 1 to -low) and +1 below.
    std::int32_t top = -low;  // the value in the band's first row
    std::uint64_t pv[Words];
    std::uint64_t mv[Words];
    std::uint64_t previous[Words] = {};
    for (int w = 0; w < Words; ++w) {
        const std::int32_t from = 64 * w;                            // bits from..from+63
        const std::int32_t up = std::clamp(-low + 1 - from, 0, 64);  // bits of this word at or above row 0
        const std::uint64_t upper = up == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << up) - 1;
        mv[w] = upper & (w == 0 ? ~std::uint64_t{1} : ~std::uint64_t{0});
        pv[w] = ~upper;
    }
    // Returns the kept title's match words of `column` from unit `position` on.
    const auto read = [&](const auto& column, std::size_t position, std::uint64_t* e) {
        const std::size_t w = position / 64;
        const auto s = static_cast<unsigned>(position % 64);
        std::uint64_t low = column.Word(w);
        for (int k = 0; k < Words; ++k) {
            const std::uint64_t high = w + k + 1 <= words ? column.Word(w + k + 1) : 0;
            e[k] = Join(low, high, s);
            low = high;
        }
    };
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t first = j + low;  // the band's first row
        const char16_t unit = text[j - 1];
        const auto column = columns(unit);
        std::uint64_t e[Words];
        if (first >= 1) {
            read(column, offset + static_cast<std::size_t>(first) - 1, e);
        } else {
            // Rows 0 and above have no units: the band's match bits start at row 1.
            std::uint64_t from1[Words];
            read(column, offset, from1);
            const std::int32_t shift = 1 - first;
            const std::int32_t whole = shift / 64;
            const auto part = static_cast<unsigned>(shift % 64);
            for (int k = Words - 1; k >= 0; --k) {
                const int source = k - whole;
                std::uint64_t value = 0;
                if (source >= 0) {
                    value = from1[source] << part;
                    if (part != 0 && source >= 1) value |= from1[source - 1] >> (64 - part);
                }
                e[k] = value;
            }
        }
        // The previous column's vectors move up one bit to this column's rows; the new last
        // row starts one above the row over it, and takes no cross match (it is not live).
        // A cross match in the first row reads the row above the band.
        for (int k = 0; k < Words; ++k) {
            const std::uint64_t nextPv = k + 1 < Words ? pv[k + 1] << 63 : std::uint64_t{1} << 63;
            const std::uint64_t nextMv = k + 1 < Words ? mv[k + 1] << 63 : 0;
            const std::uint64_t nextPrevious = k + 1 < Words ? previous[k + 1] << 63 : 0;
            pv[k] = (pv[k] >> 1) | nextPv;
            mv[k] = (mv[k] >> 1) | nextMv;
            previous[k] = (previous[k] >> 1) | nextPrevious;
        }
        std::uint64_t carry = first >= 2 && kept_[offset + static_cast<std::size_t>(first) - 2] == unit;
        std::uint64_t hp = 1;  // the row above the band grows by one per column
        std::uint64_t hn = 0;
        for (int k = 0; k < Words; ++k) {
            std::uint64_t eq = e[k] | (previous[k] & ((e[k] << 1) | carry));
            carry = e[k] >> 63;
            previous[k] = e[k];
            const std::uint64_t xv = eq | mv[k];
            eq |= hn;
            const std::uint64_t xh = (((eq & pv[k]) + pv[k]) ^ pv[k]) | eq;
            std::uint64_t ph = mv[k] | ~(xh | pv[k]);
            std::uint64_t mh = pv[k] & xh;
            if (k == 0) {
                top += static_cast<std::int32_t>(pv[0] & 1) - static_cast<std::int32_t>(mv[0] & 1) +
                       static_cast<std::int32_t>(ph & 1) - static_cast<std::int32_t>(mh & 1);
            }
            const std::uint64_t hpOut = ph >> 63;
            const std::uint64_t hnOut = mh >> 63;
            ph = (ph << 1) | hp;
            mh = (mh << 1) | hn;
            pv[k] = mh | ~(xv | ph);
            mv[k] = ph & xv;
            hp = hpOut;
            hn = hnOut;
        }
        if ((j & 3) == 0) {
            // The whole band as one block of point 5: nothing live, nothing to come.
            std::int32_t last = top;
            for (int k = 0; k < Words; ++k) {
                const std::uint64_t below = k == 0 ? ~std::uint64_t{1} : ~std::uint64_t{0};
                last += CountBits(pv[k] & below) - CountBits(mv[k] & below);
            }
            const std::int32_t target = j + gap;
            if (std::max(top + std::abs(target - first - (kRows - 1)), last + std::abs(target - first)) - (kRows - 1) >
                kmax) {
                return kmax + 1;
            }
        }
    }
    // Row m is bit p at column n; add the vertical differences of rows 1 to p of the band.
    const std::int32_t p = rows - n - low;
    std::int32_t d = top;
    for (int k = 0; k < Words; ++k) {
        const std::int32_t count = std::clamp(p + 1 - 64 * k, 0, 64);  // bits 0..p of this word
        std::uint64_t mask = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        if (k == 0) mask &= ~std::uint64_t{1};
        d += CountBits(pv[k] & mask) - CountBits(mv[k] & mask);
    }
    return d <= kmax ? d : kmax + 1;
}

template <bool Aligned, typename Columns>
std::int32_t CachedScorer::Banded(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                                  std::int32_t kmax, ScorerWorkspace& workspace) const {
    using Block = ScorerWorkspace::Block;
    const auto rows = static_cast<std::int32_t>(m);
    const auto n = static_cast<std::int32_t>(text.size());
    const std::int32_t gap = rows - n;
    const auto lastBlock = static_cast<std::int32_t>((m - 1) / 64);
    const auto lastBit = static_cast<unsigned>((m - 1) % 64);
    if (workspace.blocks_.size() <= static_cast<std::size_t>(lastBlock)) workspace.blocks_.resize(lastBlock + 1);
    Block* blocks = workspace.blocks_.data();
    const std::size_t w0 = offset / 64;
    const auto s = static_cast<unsigned>(offset % 64);
    const auto bottomRow = [&](std::int32_t b) { return std::min(64 * (b + 1), rows); };
    // Returns the match word of block b for a column.
    const auto word = [&](const auto& column, std::int32_t b) {
        if constexpr (Aligned) return column.Word(w0 + b);
        return Join(column.Word(w0 + b), column.Word(w0 + b + 1), s);
    };
    // Computes block b's column from the horizontal difference entering at its top (hp: +1,
    // hn: -1) and the cross-match bit from the block above, leaving them for the next block;
    // `bit` is the block's last row.
    const auto advance = [](Block& block, std::uint64_t e, std::uint64_t& carry, std::uint64_t& hp, std::uint64_t& hn,
                            unsigned bit) {
        std::uint64_t eq = e | (block.previous & ((e << 1) | carry));
        carry = e >> 63;
        block.previous = e;
        const std::uint64_t pv = block.pv;
        const std::uint64_t mv = block.mv;
        const std::uint64_t xv = eq | mv;
        eq |= hn;
        const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        const std::uint64_t hpOut = (ph >> bit) & 1;
        const std::uint64_t hnOut = (mh >> bit) & 1;
        block.bottom += static_cast<std::int32_t>(hpOut) - static_cast<std::int32_t>(hnOut);
        ph = (ph << 1) | hp;
        mh = (mh << 1) | hn;
        block.pv = mh | ~(xv | ph);
        block.mv = ph & xv;
        hp = hpOut;
        hn = hnOut;
    };

    // Column 0 holds D[i][0] = i. The range starts with block 0; the blocks below join as
    // column 1 needs them, with the values they would have had (one more per row).
    std::int32_t first = 0;
    std::int32_t last = 0;
    blocks[0] = {~std::uint64_t{0}, 0, 0, bottomRow(0)};
    std::int32_t boundary = 0;  // the value in the row above the first block: row 0, or invented

    std::uint64_t work = 0;  // block-columns computed
    std::int32_t result = kmax + 1;
    for (std::int32_t j = 1; j <= n; ++j) {
        const char16_t unit = text[j - 1];
        const std::int32_t target = j + gap;  // rem(i, j) = |target - i|
        ++boundary;
        while (last < lastBlock && blocks[last].bottom + std::abs(target - (64 * (last + 1) + 1)) <= kmax) {
            ++last;
            const std::uint64_t previous = j > 1 ? word(columns(text[j - 2]), last) : 0;
            blocks[last] = {~std::uint64_t{0}, 0, previous, blocks[last - 1].bottom + bottomRow(last) - 64 * last};
        }

        work += static_cast<std::uint64_t>(last - first + 1);
        const auto column = columns(unit);
        std::uint64_t hp = 1;  // the row above the first block grows by one per column
        std::uint64_t hn = 0;
        // A cross match in a block's first row reads the unit above it. In the first block
        // there is none: row 1 has no cross match, and below a dropped block it would come
        // from a cell that is not live.
        std::uint64_t carry = 0;
        const std::int32_t full = std::min(last, lastBlock - 1);
        if constexpr (Aligned) {
            for (std::int32_t b = first; b <= full; ++b) advance(blocks[b], column.Word(w0 + b), carry, hp, hn, 63);
        } else {
            std::uint64_t low = column.Word(w0 + first);
            for (std::int32_t b = first; b <= full; ++b) {
                const std::uint64_t high = column.Word(w0 + b + 1);
                advance(blocks[b], Join(low, high, s), carry, hp, hn, 63);
                low = high;
            }
        }
        if (last == lastBlock) advance(blocks[last], word(column, last), carry, hp, hn, lastBit);

        // Dropping blocks only saves work, so the ends are tested every fourth column.
        if ((j & 3) != 0) continue;
        const auto dead = [&](std::int32_t b) {
            const Block& block = blocks[b];
            const std::int32_t above = b == first ? boundary : blocks[b - 1].bottom;
            const std::int32_t atTop =
                above + static_cast<std::int32_t>(block.pv & 1) - static_cast<std::int32_t>(block.mv & 1);
            const std::int32_t top = 64 * b + 1;
            const std::int32_t bottom = bottomRow(b);
            const std::int32_t span = bottom - top;
            if (std::max(atTop + std::abs(target - bottom), block.bottom + std::abs(target - top)) - span <= kmax) {
                return false;
            }
            return b > 0 || boundary + std::abs(target) > kmax;  // row 0 leads into block 0
        };
        while (last >= first && dead(last)) --last;
        while (first <= last && dead(first)) {
            boundary = blocks[first].bottom;
            ++first;
        }
        if (first > last) break;
    }
    if (first <= last && last == lastBlock && blocks[lastBlock].bottom <= kmax) result = blocks[lastBlock].bottom;
    workspace.kernelWork_ += work;
    return result;
}

bool CachedScorer::Settle(TitleView later, const TitleSketch& laterSketch, std::int32_t& kmax,
                          ScorerWorkspace& workspace, Remainders& remainders, std::int32_t& distance) const {
    const std::size_t lenA = kept_.size();
    const std::size_t lenB = later.size();
    const auto maxLen = static_cast<std::int32_t>(std::max(lenA, lenB));
    assert(IsAsciiFolded(later));
    kmax = std::min(kmax, maxLen);  // d never exceeds maxLen
    distance = kmax + 1;
    if (kmax < 0) {
        distance = maxLen + 1;  // no distance reaches a negative limit
        return true;
    }
    const auto lengthGap = static_cast<std::int32_t>(lenA > lenB ? lenA - lenB : lenB - lenA);
    if (lengthGap > kmax) return true;
    if (BagDistanceBound(sketch_, laterSketch) > kmax) return true;

    // Common prefix, then common suffix, while the shorter title lasts.
    const std::size_t shorter = std::min(lenA, lenB);
    std::size_t prefix = 0;
    while (prefix < shorter && kept_[prefix] == later[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (prefix + suffix < shorter && kept_[lenA - 1 - suffix] == later[lenB - 1 - suffix]) ++suffix;
    const std::size_t m = lenA - prefix - suffix;
    const std::size_t n = lenB - prefix - suffix;
    if (m == 0 || n == 0) {
        distance = static_cast<std::int32_t>(m + n);
        return true;
    }
    if (kmax == 0) {
        distance = 1;  // the remainders are not both empty, so they differ
        return true;
    }
    if (BagCheckPays(lenB, workspace) && BagDistanceExceeds(later, kmax, workspace)) {
        ++workspace.bagProofs_;
        return true;
    }
    remainders = {prefix, m, later.substr(prefix, n)};
    return false;
}

std::int32_t CachedScorer::Kernel(const Remainders& remainders, std::int32_t kmax, ScorerWorkspace& workspace) const {
    std::int32_t distance;
    if (SettleNear(remainders, kmax, workspace, distance)) return distance;
    return AnyKernel(remainders, kmax, workspace);
}

// Under a limit that calls for more than one word per column, a pair of near titles (a
// few edits apart) still fills the whole band of its limit, to the last column. A greedy
// edit script finds most such pairs an upper bound of their distance in one pass over the
// titles; under that bound as its limit the kernel follows a narrow band, and returns the
// exact distance, which is at most the bound. (Should it ever return more, the comparison is
// made again under the pair's own limit.) The script gives up within a few units on titles
// that are not near.
bool CachedScorer::SettleNear(const Remainders& remainders, std::int32_t kmax, ScorerWorkspace& workspace,
                              std::int32_t& distance) const {
    if (remainders.m <= 128 || kmax <= 62) return false;
    const TitleView kept = TitleView(kept_).substr(remainders.prefix, remainders.m);
    const std::int32_t bound = GreedyScriptCost(kept, remainders.text, kmax - 1);
    if (bound >= kmax) return false;
    distance = AnyKernel(remainders, std::max(bound, 1), workspace);
    return distance <= std::max(bound, 1);
}

std::int32_t CachedScorer::AnyKernel(const Remainders& remainders, std::int32_t kmax,
                                     ScorerWorkspace& workspace) const {
    if (table_.Dense()) return Kernel(DenseColumns{table_}, remainders, kmax, workspace);
    return Kernel(BlockColumns{table_}, remainders, kmax, workspace);
}

template <typename Columns>
std::int32_t CachedScorer::Kernel(const Columns& columns, const Remainders& remainders, std::int32_t kmax,
                                  ScorerWorkspace& workspace) const {
    const std::size_t prefix = remainders.prefix;
    const std::size_t m = remainders.m;
    const TitleView text = remainders.text;
    // The work of the kernel in block-columns, for BagCheckPays: counted by the banded
    // kernel, and at most the words per column of the others.
    workspace.CountKernel(0);
    const auto work = [&](std::size_t words) { workspace.kernelWork_ += text.size() * words; };
    if (m <= 64) {
        work(1);
        return SingleWord(columns, prefix, m, text, kmax);
    }
    if (kmax <= 62) {
        work(1);
        return Diagonal<1>(columns, prefix, m, text, kmax);
    }
    if (kmax <= 126 && m > 128) {
        work(2);
        return Diagonal<2>(columns, prefix, m, text, kmax);
    }
    if (m <= 128) {
        work(2);
        return TwoWords(columns, prefix, m, text, kmax);
    }
    if (prefix % 64 == 0) return Banded<true>(columns, prefix, m, text, kmax, workspace);
    return Banded<false>(columns, prefix, m, text, kmax, workspace);
}

// The whole-title lanes compute every cell of the whole titles, eight or four pairs at a
// time; the banded lanes compute each pair's band only, and leave it early where the titles
// differ, at the cost of moving the bands' ends. Measured on titles of 500 to 3,000 units,
// the banded lanes win at thresholds of 30 % and more; where the limit is above 80 % of the
// remainder (thresholds up to about 20 %) the band is most of the table and the two are level
// within the noise.
bool CachedScorer::WholeTitlesPay(std::size_t m, std::int32_t kmax) const {
    return 2 * m >= kept_.size() && 5 * (static_cast<std::size_t>(kmax) + 1) >= 4 * m;
}

std::int32_t CachedScorer::BoundedDistance(TitleView later, const TitleSketch& laterSketch, std::int32_t kmax,
                                           ScorerWorkspace& workspace) const {
    Remainders remainders;
    std::int32_t distance;
    if (Settle(later, laterSketch, kmax, workspace, remainders, distance)) return distance;
    return Kernel(remainders, kmax, workspace);
}

void CachedScorer::BoundedDistances(std::span<LaterComparison> comparisons, ScorerWorkspace& workspace) const {
    // Several later titles are compared at once, one per vector lane: with short kept titles
    // always, with long ones where the band would cover much of the table anyway.
    const bool lanes = workspace.units_ != VectorUnits::None && table_.Dense();
    const bool shortKept = kept_.size() <= 128;
    workspace.jobs_.clear();
    workspace.diagonalJobs_.clear();
    workspace.wholeJobs_.clear();
    workspace.bandJobs_.clear();
    workspace.bandRemainders_.clear();
    for (LaterComparison& comparison : comparisons) {
        Remainders remainders;
        std::int32_t kmax = comparison.kmax;
        if (Settle(comparison.later, *comparison.sketch, kmax, workspace, remainders, comparison.distance)) continue;
        if (SettleNear(remainders, kmax, workspace, comparison.distance)) continue;
        if (lanes && shortKept) {
            // A lane's block-column costs about a quarter of a scalar one.
            workspace.CountKernel(remainders.text.size() * (remainders.m > 64 ? 2 : 1) / 4);
            const LaneJob job{remainders.text.data(), static_cast<std::int32_t>(remainders.text.size()),
                              static_cast<std::int32_t>(remainders.m), static_cast<std::uint32_t>(remainders.prefix),
                              kmax, &comparison.distance};
            // A kept title of two words under a limit of at most 61: one word of band.
            if (kept_.size() > 64 && kmax <= 61) {
                workspace.diagonalJobs_.push_back(job);
            } else {
                workspace.jobs_.push_back(job);
            }
        } else if (lanes && WholeTitlesPay(remainders.m, kmax)) {
            workspace.CountKernel(comparison.later.size() * ((kept_.size() + 63) / 64) / 4);
            workspace.wholeJobs_.push_back({comparison.later.data(), static_cast<std::int32_t>(comparison.later.size()),
                                            kmax, &comparison.distance});
        } else if (lanes && remainders.m > 128 && kmax > 126) {
            // What the banded kernel would compute, in lanes.
            workspace.bandJobs_.push_back({comparison.later.data(), static_cast<std::int32_t>(comparison.later.size()),
                                           kmax, &comparison.distance});
            workspace.bandRemainders_.push_back({remainders.prefix, remainders.m});
        } else {
            comparison.distance = AnyKernel(remainders, kmax, workspace);  // SettleNear was tried above
        }
    }
    if (!workspace.wholeJobs_.empty()) {
        RunWholeLaneJobs(workspace.units_, table_, kept_.size(), workspace.wholeJobs_, workspace.laneScratch_);
    }
    if (workspace.bandJobs_.size() == 1) {
        // A lone job is cheaper without the lanes.
        const WholeJob& job = workspace.bandJobs_.front();
        const auto [prefix, m] = workspace.bandRemainders_.front();
        const std::size_t n = m + static_cast<std::size_t>(job.n) - kept_.size();
        *job.result = AnyKernel({prefix, m, TitleView(job.text + prefix, n)}, job.kmax, workspace);
    } else if (!workspace.bandJobs_.empty()) {
        const std::uint64_t work =
            RunBandLaneJobs(workspace.units_, table_, kept_.size(), workspace.bandJobs_, workspace.laneScratch_);
        // A block-column in these lanes costs about half one of the banded kernel.
        const std::uint64_t each = work / 2 / workspace.bandJobs_.size();
        for (std::size_t k = 0; k < workspace.bandJobs_.size(); ++k) workspace.CountKernel(each);
    }
    const auto run = [&](const std::vector<LaneJob>& jobs, auto runLanes) {
        if (jobs.size() == 1) {
            // A lone job is cheaper without the lanes.
            const LaneJob& job = jobs.front();
            *job.result = AnyKernel({job.offset, static_cast<std::size_t>(job.m), TitleView(job.text, job.n)},
                                    job.kmax, workspace);
        } else if (!jobs.empty()) {
            runLanes(workspace.units_, table_, jobs);
        }
    };
    run(workspace.jobs_, RunLaneJobs);
    run(workspace.diagonalJobs_, RunDiagonalLaneJobs);
}

std::int32_t CachedScorer::Distance(TitleView later, ScorerWorkspace& workspace) const {
    const auto maxLen = static_cast<std::int32_t>(std::max(kept_.size(), later.size()));
    return BoundedDistance(later, SketchOf(later), maxLen, workspace);
}

}  // namespace quenfold
