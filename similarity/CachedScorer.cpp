#include "similarity/CachedScorer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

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
//    - the signature bound of TitleSignature is below the bag distance.
//    - Early exit: after column j the last row holds D[m][j], and each later column lowers
//      it by at most one, so D[m][n] >= D[m][j] - (n - j).

namespace quenfold {

namespace {

constexpr std::uint32_t kNoKey = 0x10000;  // no UTF-16 unit has this value

}  // namespace

void CachedScorer::Reset(TitleView kept) {
    kept_.assign(kept);
    for (char16_t& unit : kept_) unit = FoldAsciiCase(unit);
    signature_ = TitleSignature(kept_);
    words_ = std::max<std::size_t>(1, (kept_.size() + 63) / 64);

    std::size_t size = 16;
    while (size < 2 * (kept_.size() + 1)) size *= 2;
    keys_.assign(size, kNoKey);
    rowOf_.assign(size, 0);
    shift_ = 32 - static_cast<std::uint32_t>(std::countr_zero(size));
    rows_.assign(words_, 0);  // row 0: the unit is absent
    counts_.assign(1, 0);

    for (std::size_t i = 0; i < kept_.size(); ++i) {
        const char16_t unit = kept_[i];
        std::size_t slot = (static_cast<std::uint32_t>(unit) * 2654435761u) >> shift_;
        while (keys_[slot] != kNoKey && keys_[slot] != unit) slot = (slot + 1) & (size - 1);
        if (keys_[slot] == kNoKey) {
            keys_[slot] = unit;
            rowOf_[slot] = static_cast<std::uint32_t>(counts_.size());
            counts_.push_back(0);
            rows_.resize(rows_.size() + words_, 0);
        }
        const std::uint32_t row = rowOf_[slot];
        rows_[row * words_ + i / 64] |= std::uint64_t{1} << (i % 64);
        ++counts_[row];
    }
}

std::uint32_t CachedScorer::Row(char16_t unit) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = (static_cast<std::uint32_t>(unit) * 2654435761u) >> shift_;
    for (;;) {
        const std::uint32_t key = keys_[slot];
        if (key == unit) return rowOf_[slot];
        if (key == kNoKey) return 0;
        slot = (slot + 1) & mask;
    }
}

// Returns bits bitOffset .. bitOffset + 63 of a match row, zero past its end.
std::uint64_t CachedScorer::Word(std::uint32_t row, std::size_t bitOffset) const {
    const std::uint64_t* words = rows_.data() + row * words_;
    const std::size_t w = bitOffset / 64;
    const unsigned shift = bitOffset % 64;
    const std::uint64_t low = w < words_ ? words[w] : 0;
    if (shift == 0) return low;
    const std::uint64_t high = w + 1 < words_ ? words[w + 1] : 0;
    return (low >> shift) | (high << (64 - shift));
}

std::int32_t CachedScorer::BagDistanceExceeds(TitleView later, std::int32_t kmax,
                                              ScorerWorkspace& workspace) const {
    workspace.counts_.assign(counts_.begin(), counts_.end());
    std::int32_t common = 0;
    for (const char16_t unit : later) {
        const std::uint32_t row = Row(unit);
        if (row != 0 && workspace.counts_[row] > 0) {
            --workspace.counts_[row];
            ++common;
        }
    }
    const auto lenA = static_cast<std::int32_t>(kept_.size());
    const auto lenB = static_cast<std::int32_t>(later.size());
    return std::max(lenA - common, lenB - common) > kmax;
}

std::int32_t CachedScorer::SingleWord(std::size_t offset, std::size_t m, TitleView text,
                                      std::int32_t kmax) const {
    const std::uint64_t last = std::uint64_t{1} << (m - 1);
    std::uint64_t pv = ~std::uint64_t{0};
    std::uint64_t mv = 0;
    std::uint64_t previous = 0;
    auto score = static_cast<std::int32_t>(m);
    auto remaining = static_cast<std::int32_t>(text.size());
    const bool narrow = kept_.size() <= 64;
    for (const char16_t unit : text) {
        const std::uint32_t row = Row(unit);
        const std::uint64_t e = narrow ? rows_[row] >> offset : Word(row, offset);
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

std::int32_t CachedScorer::MultiWord(std::size_t offset, std::size_t m, TitleView text,
                                     std::int32_t kmax, ScorerWorkspace& workspace) const {
    const std::size_t blocks = (m + 63) / 64;
    const std::uint64_t last = std::uint64_t{1} << ((m - 1) % 64);
    constexpr std::uint64_t kHigh = std::uint64_t{1} << 63;
    workspace.pv_.assign(blocks, ~std::uint64_t{0});
    workspace.mv_.assign(blocks, 0);
    workspace.previous_.assign(blocks, 0);
    std::uint64_t* pvs = workspace.pv_.data();
    std::uint64_t* mvs = workspace.mv_.data();
    std::uint64_t* previous = workspace.previous_.data();

    auto score = static_cast<std::int32_t>(m);
    auto remaining = static_cast<std::int32_t>(text.size());
    for (const char16_t unit : text) {
        const std::uint32_t row = Row(unit);
        int h = 1;  // horizontal difference entering the block from above: the top row grows
        std::uint64_t carry = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint64_t e = Word(row, offset + 64 * b);
            std::uint64_t eq = e | (previous[b] & ((e << 1) | carry));
            carry = e >> 63;
            previous[b] = e;
            const std::uint64_t pv = pvs[b];
            const std::uint64_t mv = mvs[b];
            const std::uint64_t xv = eq | mv;
            if (h < 0) eq |= 1;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            const std::uint64_t bottom = b + 1 == blocks ? last : kHigh;
            const int out = (ph & bottom) != 0 ? 1 : ((mh & bottom) != 0 ? -1 : 0);
            ph <<= 1;
            mh <<= 1;
            if (h < 0) {
                mh |= 1;
            } else if (h > 0) {
                ph |= 1;
            }
            pvs[b] = mh | ~(xv | ph);
            mvs[b] = ph & xv;
            h = out;
        }
        score += h;
        if (score - --remaining > kmax) return kmax + 1;
    }
    return score;
}

std::int32_t CachedScorer::BoundedDistance(TitleView later, std::uint64_t laterSignature,
                                           std::int32_t kmax, ScorerWorkspace& workspace) const {
    const std::size_t lenA = kept_.size();
    const std::size_t lenB = later.size();
    const auto maxLen = static_cast<std::int32_t>(std::max(lenA, lenB));
    kmax = std::min(kmax, maxLen);  // d never exceeds maxLen
    if (kmax < 0) return 0;
    const auto lengthGap = static_cast<std::int32_t>(lenA > lenB ? lenA - lenB : lenB - lenA);
    if (lengthGap > kmax) return kmax + 1;
    if (std::popcount(signature_ & ~laterSignature) > kmax ||
        std::popcount(laterSignature & ~signature_) > kmax) {
        return kmax + 1;
    }

    // Common prefix, then common suffix, while the shorter title lasts.
    const std::size_t shorter = std::min(lenA, lenB);
    std::size_t prefix = 0;
    while (prefix < shorter && kept_[prefix] == later[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (prefix + suffix < shorter && kept_[lenA - 1 - suffix] == later[lenB - 1 - suffix]) ++suffix;
    const std::size_t m = lenA - prefix - suffix;
    const std::size_t n = lenB - prefix - suffix;
    if (m == 0 || n == 0) return static_cast<std::int32_t>(m + n);
    if (kmax == 0) return 1;  // the remainders are not both empty, so they differ

    if (BagDistanceExceeds(later, kmax, workspace)) return kmax + 1;
    const TitleView text = later.substr(prefix, n);
    if (m <= 64) return SingleWord(prefix, m, text, kmax);
    return MultiWord(prefix, m, text, kmax, workspace);
}

std::int32_t CachedScorer::Distance(TitleView later, ScorerWorkspace& workspace) const {
    const auto maxLen = static_cast<std::int32_t>(std::max(kept_.size(), later.size()));
    return BoundedDistance(later, TitleSignature(later), maxLen, workspace);
}

}  // namespace quenfold
