#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "similarity/FoldedTitles.h"
#include "similarity/Title.h"
#include "similarity/VectorUnits.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// A lower bound of the distance from the pairs of neighbouring units (bigrams) two titles
// share (PairCounts, with the titles' PairTokens), for the pairs that the unit counts leave (on English titles at 80 %
// they prove two in three of them too far, where the unit counts see look-alike bags of letters).
//
// Why it holds. Take a cheapest path through the distance table of P (rows) and Q (columns)
// as in WindowIndex.h: diagonal steps that cost nothing, a match M or a cross match X, and d
// costly steps; every maximal run of X steps follows a costly step. Each costly step, with
// the X run that may follow it, turns a piece of P into a piece of Q, the pieces between
// being equal (M steps), in one of four ways:
// - no X run: one unit substituted, deleted or inserted;
// - a substitution and X steps at rows i .. i+L-1: P[i-1 .. i+L-1] alternates between two
//   distinct units x y x y .. and Q[j-1 .. j+L-1] is P[i .. i+L-1] followed by P[i+L-2],
//   the same run starting with y: an alternating piece turned into its swap;
// - a deletion entering (i-1, j-1) and that X run: P[i-1 .. i+L-1] (L + 1 units) becomes
//   Q[j .. j+L-1] = P[i+1 .. i+L-1] followed by P[i+L-2], which alternates from P[i+1] =
//   P[i-1] on: the piece less its last unit, a deletion; an insertion is the mirror image.
// So Q follows from P in d steps, each changing one piece. Let G(T) be the multiset of
// bigrams of T (len - 1 of them, none for a title under two units) and over(T, U) the
// number of bigrams of T that U lacks, as multisets. One step from T to T' adds bigrams and
// removes R of them; over(T, Q) <= over(T', Q) + |R|. The bigrams a step removes are those
// that overlap its piece: 2 for a substitution or deletion, 1 for an insertion, and for a
// swapped run of a units at most one on each border plus the difference of the inner ones,
// which alternate between xy and yx in both, at most 1: 3 at most. Summed over the steps,
// over(P, Q) <= 3 d, and over(Q, P) <= 3 d by the same steps with the titles exchanged (the
// distance is symmetric, CachedScorer.cpp point 3). With common = |G(P) ∩ G(Q)|, over(P, Q) = |G(P)| - common, so a
// pair within kmax shares at least max(|G(P)|, |G(Q)|) - 3 kmax bigrams. Counting bigrams by buckets of a hash only
// adds to the common count (min(a, b) + min(c, d) <= min(a + c, b + d)), so fewer common bigrams by buckets still prove
// the pair too far.

// The bigram tokens of the titles of a list: the r-th bigram of a title in its bucket is the
// token (bucket, r), so that the shared count of two titles is the number of one's tokens
// the other holds. r is capped at 15: a capped token is taken as held once the other title
// has 15 bigrams in its bucket, which can only add to the shared count. Titles of more than
// kLongest units get no tokens (the bound proves little on them, and their tokens would
// cost as much memory as their units).
class PairTokens {
public:
    static constexpr unsigned kBucketBits = 12;
    static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
    static constexpr std::int32_t kLongest = 256;

    // Computes the tokens of the titles, sharing the work among the team.
    PairTokens(const FoldedTitles& titles, WorkTeam& team);

    // Returns whether title k has tokens.
    bool Tokenized(std::size_t k) const { return TokenizedLength(titles_.Length(k)); }

    // Returns whether titles of `length` units get tokens.
    static bool TokenizedLength(std::int32_t length) { return length <= kLongest; }

    // Returns the tokens of title k: bucket << 4 | r, one per bigram. Precondition: Tokenized(k).
    std::span<const std::uint16_t> Of(std::size_t k) const {
        return {tokens_.get() + offsets_[k], offsets_[k + 1] - offsets_[k]};
    }

    // Asks the memory for where the tokens of title k are, ahead of Of(k).
    void Prefetch(std::size_t k) const { __builtin_prefetch(offsets_.data() + k); }

    // Returns the bucket of the bigram (a, b).
    static std::uint32_t BucketOf(char16_t a, char16_t b) {
        return ((static_cast<std::uint32_t>(a) << 16 | b) * 0x9E3779B1u) >> (32 - kBucketBits);
    }

private:
    const FoldedTitles& titles_;
    std::vector<std::size_t> offsets_;  // by title, one more: the end
    std::unique_ptr<std::uint16_t[]> tokens_;
};

// The bound for one kept title at a time, against the tokens of later titles.
class PairCounts {
public:
    // Prepares the bound for comparisons with `kept`; undoes the last preparation.
    void Reset(TitleView kept);

    // Returns whether the bound can prove anything against a later title of `length` units
    // under kmax: a pair needs to share max(|G(P)|, |G(Q)|) - 3 kmax bigrams, which is at
    // most 0 under high limits.
    bool MayExceed(std::int32_t length, std::int32_t kmax) const {
        const std::int64_t laterPairs = length > 1 ? length - 1 : 0;
        return (keptPairs_ > laterPairs ? keptPairs_ : laterPairs) > 3 * static_cast<std::int64_t>(kmax);
    }

    // Returns true when the shared bigrams prove the distance between the kept title and the
    // later title whose tokens are `later` above kmax. Both titles must be folded alike.
    bool Exceeds(std::span<const std::uint16_t> later, std::int32_t kmax) const;

    // Returns how many of the tokens (bucket << 4 | r) are shared: those with
    // counts[bucket] >= r, computed with `units` or the widest this processor offers below
    // them. Precondition: counts has PairTokens::kBuckets + 3 entries, the last 3 zero.
    static std::int64_t SharedTokens(VectorUnits units, std::span<const std::uint8_t> counts,
                                     std::span<const std::uint16_t> tokens);

private:
    std::vector<std::uint8_t> counts_;  // by bucket: the kept title's bigrams, up to 255; 3 more read as 0;
                                        // made at the first Reset
    std::vector<std::uint16_t> kept_;   // the kept title's buckets, to undo its preparation
    std::int64_t keptPairs_ = 0;
};

}  // namespace quenfold
