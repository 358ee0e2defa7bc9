#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "similarity/LaneKernel.h"
#include "similarity/PatternTable.h"
#include "similarity/Title.h"
#include "similarity/TitleSketch.h"
#include "similarity/VectorUnits.h"

namespace quenfold {

// Scratch memory of one thread's comparisons; grows to the longest title and is reused, so
// comparisons allocate nothing once it has grown. It also says which vector units the
// comparisons may use.
class ScorerWorkspace {
public:
    // A workspace for comparisons with `units`, or the widest this processor offers below them.
    explicit ScorerWorkspace(VectorUnits units = BestVectorUnits()) : units_(AvailableVectorUnits(units)) {}

    // Returns the vector units the comparisons use.
    VectorUnits Units() const { return units_; }

private:
    friend class CachedScorer;
    // One 64-unit block of the kept title in a banded comparison: its vertical differences
    // in the current column, the match word of the previous column, and the value in its
    // last row.
    struct Block {
        std::uint64_t pv;
        std::uint64_t mv;
        std::uint64_t previous;
        std::int32_t bottom;
    };
    std::vector<Block> blocks_;
    std::vector<std::int32_t> counts_;    // the kept title's unit counts, lent to one comparison at a time
    std::vector<std::uint32_t> bagRows_;  // the rows of a later title's units, to put them back
    std::uint64_t countsOf_ = 0;          // which preparation of a scorer counts_ holds
    // The recent record of the exact bag-distance check, which pays only where it often
    // proves a pair too far (titles of many distinct units) and the table work it saves is
    // long, and of that work.
    std::uint32_t bagChecks_ = 0;
    std::uint32_t bagProofs_ = 0;
    std::uint32_t bagSkips_ = 0;
    std::uint32_t kernelCalls_ = 0;
    std::uint64_t kernelWork_ = 0;
    // Adds a comparison's table work, in block-columns, to the recent record.
    void CountKernel(std::uint64_t work) {
        if (kernelCalls_ == 64) {
            kernelCalls_ /= 2;
            kernelWork_ /= 2;
        }
        ++kernelCalls_;
        kernelWork_ += work;
    }
    VectorUnits units_;
    std::vector<LaneJob> jobs_;
    std::vector<LaneJob> diagonalJobs_;
    std::vector<WholeJob> wholeJobs_;
    std::vector<WholeJob> bandJobs_;
    std::vector<std::array<std::size_t, 2>> bandRemainders_;  // each band job's prefix and kept remainder
    std::vector<std::uint64_t> laneScratch_;
};

// One comparison of a batch: a later title (ASCII-folded), its sketch, and the limit.
struct LaterComparison {
    TitleView later;
    const TitleSketch* sketch;
    std::int32_t kmax;
    std::int32_t distance;  // set by BoundedDistances
};

// The edit distance of one kept title against many later titles, equal to EditDistance on
// the ASCII-folded titles but computed bit-parallel, with filters that prove a distance too
// large before any table work. Every title is passed already ASCII-folded (as FoldedTitles
// holds it) and read in place; the kept title is indexed once. A prepared scorer is read-only, so several
// threads may use it at once, each with its own workspace. Its memory is linear in the
// length of the kept title.
class CachedScorer {
public:
    CachedScorer() = default;
    // A scorer that keeps the kept title's match words dense only within `allowance`.
    explicit CachedScorer(PatternTable::Allowance allowance) : allowance_(allowance) {}

    // Prepares comparisons against `kept`, which must be ASCII-folded. Reuses storage.
    void Reset(TitleView kept) { Reset(kept, SketchOf(kept)); }

    // Same, with `keptSketch` = SketchOf(kept) already at hand.
    void Reset(TitleView kept, const TitleSketch& keptSketch);

    // Returns EditDistance(kept, later) when it is at most kmax, otherwise some value greater
    // than kmax. `later` must be ASCII-folded and `laterSketch` its SketchOf. kmax < 0 is
    // allowed: every title is then too far, and the result is the longer length plus one,
    // more than any distance of the pair.
    std::int32_t BoundedDistance(TitleView later, const TitleSketch& laterSketch, std::int32_t kmax,
                                 ScorerWorkspace& workspace) const;

    // Returns true when the lengths or the sketches alone prove EditDistance(kept, later)
    // above kmax; a caller may then skip the comparison. Cheap and inline.
    bool ClearlyBeyond(TitleView later, const TitleSketch& laterSketch, std::int32_t kmax) const {
        const auto lenA = static_cast<std::int64_t>(kept_.size());
        const auto lenB = static_cast<std::int64_t>(later.size());
        if (kmax >= std::max(lenA, lenB)) return false;
        // Both bounds are computed and joined without a branch: which one decides varies
        // from pair to pair, and a mispredicted branch costs more than the sketch bound.
        const auto lengthsApart = static_cast<unsigned>(std::abs(lenA - lenB) > kmax);
        const auto bagsApart = static_cast<unsigned>(BagDistanceBound(sketch_, laterSketch) > kmax);
        return (lengthsApart | bagsApart) != 0;
    }

    // Sets each comparison's distance to what BoundedDistance returns for it. Where the
    // workspace's vector units allow, several later titles are compared at once in lanes
    // (with short kept titles, and with long ones under a high limit).
    void BoundedDistances(std::span<LaterComparison> comparisons, ScorerWorkspace& workspace) const;

    // Returns EditDistance(kept, later) exactly; `later` must be ASCII-folded.
    std::int32_t Distance(TitleView later, ScorerWorkspace& workspace) const;

private:
    // The kept title's remainder (m units from `prefix`) and the later title's (`text`).
    struct Remainders {
        std::size_t prefix;
        std::size_t m;
        TitleView text;
    };
    // Returns true with `distance` set when the filters settle the comparison; otherwise
    // fills `remainders` for a kernel. Lowers kmax to the longer length.
    bool Settle(TitleView later, const TitleSketch& laterSketch, std::int32_t& kmax, ScorerWorkspace& workspace,
                Remainders& remainders, std::int32_t& distance) const;
    // Returns whether the whole-title lanes beat the banded kernel on a remainder of m units.
    bool WholeTitlesPay(std::size_t m, std::int32_t kmax) const;
    // Returns the distance of the remainders when at most kmax (>= 1), otherwise a value above.
    std::int32_t Kernel(const Remainders& remainders, std::int32_t kmax, ScorerWorkspace& workspace) const;
    // Returns true with `distance` set when a greedy edit script proves the remainders near
    // and the kernel, under the script's cost as its limit, finds their distance.
    bool SettleNear(const Remainders& remainders, std::int32_t kmax, ScorerWorkspace& workspace,
                    std::int32_t& distance) const;
    // Kernel without that first try.
    std::int32_t AnyKernel(const Remainders& remainders, std::int32_t kmax, ScorerWorkspace& workspace) const;
    template <typename Columns>
    std::int32_t Kernel(const Columns& columns, const Remainders& remainders, std::int32_t kmax,
                        ScorerWorkspace& workspace) const;
    // Returns whether the bag distance of the titles is above kmax.
    bool BagDistanceExceeds(TitleView later, std::int32_t kmax, ScorerWorkspace& workspace) const;
    // Returns whether the bag-distance check is worth making for a later title of n units.
    bool BagCheckPays(std::size_t n, ScorerWorkspace& workspace) const;
    // The kernels: each returns the distance of the kept remainder (m units from `offset`)
    // and `text` when at most kmax, otherwise a value above. SingleWord: m <= 64; TwoWords:
    // m <= 128; Diagonal: kmax <= 64 x Words - 2; Banded: any m.
    template <typename Columns>
    std::int32_t SingleWord(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                            std::int32_t kmax) const;
    template <typename Columns>
    std::int32_t TwoWords(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                          std::int32_t kmax) const;
    template <int Words, typename Columns>
    std::int32_t Diagonal(const Columns& columns, std::size_t offset, std::size_t m, TitleView text,
                          std::int32_t kmax) const;
    template <bool Aligned, typename Columns>
    std::int32_t Banded(const Columns& columns, std::size_t offset, std::size_t m, TitleView text, std::int32_t kmax,
                        ScorerWorkspace& workspace) const;

    PatternTable::Allowance allowance_;
    Title kept_;
    TitleSketch sketch_{};
    PatternTable table_;
    std::uint64_t preparation_ = 0;  // distinct for every Reset of every scorer
};

}  // namespace quenfold
