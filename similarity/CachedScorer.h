#pragma once

#include <cstdint>
#include <vector>

#include "similarity/Title.h"
#include "similarity/TitleSketch.h"

namespace quenfold {

// Scratch memory of one thread's comparisons; grows to the longest title and is reused, so
// comparisons allocate nothing once it has grown.
class ScorerWorkspace {
private:
    friend class CachedScorer;
    std::vector<std::uint64_t> pv_, mv_, previous_;
    std::vector<std::int32_t> counts_;
};

// The edit distance of one kept title against many later titles, equal to EditDistance on
// the ASCII-folded titles but computed bit-parallel, with filters that prove a distance too
// large before any table work. The kept title is folded and indexed once; later titles are
// passed already folded and read in place. A prepared scorer is read-only, so several
// threads may use it at once, each with its own workspace.
class CachedScorer {
public:
    // Prepares comparisons against `kept`, folding its ASCII letters. Reuses storage.
    void Reset(TitleView kept);

    // Returns the folded kept title.
    TitleView Kept() const { return kept_; }


    // Returns EditDistance(folded kept, later) when it is at most kmax, otherwise some value
    // greater than kmax. `later` must be ASCII-folded and `laterSketch` its SketchOf.
    // kmax < 0 is allowed (every title is then too far).
    std::int32_t BoundedDistance(TitleView later, const TitleSketch& laterSketch, std::int32_t kmax,
                                 ScorerWorkspace& workspace) const;

    // Returns EditDistance(folded kept, later) exactly; `later` must be ASCII-folded.
    std::int32_t Distance(TitleView later, ScorerWorkspace& workspace) const;

private:
    std::uint32_t Row(char16_t unit) const;
    std::uint64_t Word(std::uint32_t row, std::size_t bitOffset) const;
    std::int32_t BagDistanceExceeds(TitleView later, std::int32_t kmax, ScorerWorkspace& workspace) const;
    std::int32_t SingleWord(std::size_t offset, std::size_t m, TitleView text, std::int32_t kmax) const;
    std::int32_t MultiWord(std::size_t offset, std::size_t m, TitleView text, std::int32_t kmax,
                           ScorerWorkspace& workspace) const;

    Title kept_;
    TitleSketch sketch_{};
    std::size_t words_ = 0;               // 64-bit words per match row
    std::vector<std::uint32_t> keys_;     // open-addressing table: unit, or kNoKey
    std::vector<std::uint32_t> rowOf_;    // row of the unit in the same slot
    std::uint32_t shift_ = 0;             // 32 - log2(table size)
    std::vector<std::uint64_t> rows_;     // row r: bit i set where kept_[i] is the unit; row 0 empty
    std::vector<std::int32_t> counts_;    // occurrences of the unit of each row in kept_
};

}  // namespace quenfold
