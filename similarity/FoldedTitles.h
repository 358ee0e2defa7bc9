#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "similarity/Title.h"
#include "similarity/TitleSketch.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// The titles of a list with their ASCII letters folded, made once for a whole pass and kept
// in one block of memory, with each title's sketch.
class FoldedTitles {
public:
    // Folds every title of the list, on the calling thread or shared among a team. Throws
    // std::bad_alloc when out of memory.
    explicit FoldedTitles(const TitleList& titles);
    FoldedTitles(const TitleList& titles, WorkTeam& team);

    // Folds the titles of the subset (indices into the list), title k being titles[subset[k]].
    FoldedTitles(const TitleList& titles, const std::vector<std::uint32_t>& subset, WorkTeam& team);

    // Returns the number of titles.
    std::size_t size() const { return count_; }

    // Returns the folded title k. Precondition: k < size().
    TitleView operator[](std::size_t k) const {
        assert(k < size());
        return TitleView(units_.get() + offsets_[k], offsets_[k + 1] - offsets_[k]);
    }

    // Returns the length of title k in code units. Precondition: k < size().
    std::int32_t Length(std::size_t k) const {
        assert(k < size());
        return static_cast<std::int32_t>(offsets_[k + 1] - offsets_[k]);
    }

    // Returns the sketch of title k. Precondition: k < size().
    const TitleSketch& Sketch(std::size_t k) const {
        assert(k < size());
        return sketches_[k];
    }

    // Asks the memory for what a comparison with title k reads first: its sketch and where
    // its text lies. Precondition: k < size().
    void Prefetch(std::size_t k) const {
        __builtin_prefetch(sketches_.get() + k);
        __builtin_prefetch(offsets_.data() + k);
    }

    // Returns the number of code units of all titles together.
    std::size_t Units() const { return offsets_.back(); }

    // Returns the length of the longest title (0 for an empty list).
    std::int32_t MaxLength() const { return maxLength_; }

    // Returns the lengths the titles have, ascending, each once.
    const std::vector<std::int32_t>& Lengths() const { return lengths_; }

    // Returns how often each unit occurs in the folded titles, by unit (0x10000 entries).
    const std::vector<std::uint64_t>& UnitOccurrences() const { return occurrences_; }

private:
    template <typename TitleAt>
    void Fold(TitleAt titleAt, WorkTeam& team);

    // Written once by the threads that fold, so neither zeroed first nor grown.
    std::size_t count_ = 0;
    std::unique_ptr<char16_t[]> units_;
    std::vector<std::size_t> offsets_;
    std::unique_ptr<TitleSketch[]> sketches_;
    std::int32_t maxLength_ = 0;
    std::vector<std::int32_t> lengths_;
    std::vector<std::uint64_t> occurrences_;
};

}  // namespace quenfold
