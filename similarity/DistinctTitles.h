#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "similarity/Title.h"
#include "similarity/WorkTeam.h"

namespace quenfold {

// The titles of a list that are equal once their ASCII letters are folded, grouped under the
// first of them. Such a repeat scores 100 against every title exactly as its first does, and
// 100 reaches every threshold up to 100, so a pass at such a threshold settles it with its first: the
// first kept removes it; the first removed by a kept title has it removed by the same title,
// with the same score.
class DistinctTitles {
public:
    // Groups the titles, hashing them on the team.
    DistinctTitles(const TitleList& titles, WorkTeam& team);

    // Returns whether some title repeats an earlier one.
    bool AnyRepeats() const { return !firsts_.empty(); }

    // Returns the first titles of the groups, ascending: every title that repeats no earlier
    // one. Precondition: AnyRepeats().
    const std::vector<std::uint32_t>& Firsts() const {
        assert(AnyRepeats());
        return firsts_;
    }

    // Returns the place in Firsts() of the group of title k. Precondition: AnyRepeats().
    std::uint32_t GroupOf(std::size_t k) const {
        assert(AnyRepeats() && k < group_.size());
        return group_[k];
    }

private:
    std::vector<std::uint32_t> firsts_;
    std::vector<std::uint32_t> group_;
};

}  // namespace quenfold
