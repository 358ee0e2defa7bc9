#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "similarity/DropNearDuplicates.h"
#include "similarity/Threshold.h"
#include "similarity/Title.h"

namespace quenfold {

// One title the window's pass removed: its line and the kept title's line (indices into the
// pass's list, from 0), the score that reached the threshold, and that threshold.
struct RecordedRemoval {
    std::uint32_t removed = 0;
    std::uint32_t keptBy = 0;
    double score = 0.0;
    Threshold threshold;
};

// What one run of the window's removal pass did: its titles, as split from the left editor,
// and every removal. Recorded while the pass runs, read by the review afterwards.
class PassRecord {
public:
    // Keeps a copy of the pass's titles, one buffer for all of them.
    explicit PassRecord(const TitleList& titles);

    // Returns an observer for DropNearDuplicates that records into this record, which must
    // outlive the pass.
    RemovalObserver Observer();

    // Orders the removals by line; call once, after the pass has ended normally.
    void Finish();

    // Returns the number of titles the pass worked on.
    std::size_t TitleCount() const { return starts_.size() - 1; }

    // Returns the title at a line (from 0). Precondition: index < TitleCount().
    TitleView TitleAt(std::size_t index) const {
        return TitleView(units_).substr(starts_[index], starts_[index + 1] - starts_[index]);
    }

    // Returns the removals, ordered by the removed title's line once finished.
    const std::vector<RecordedRemoval>& Removals() const { return removals_; }

    // Returns the lines of the kept titles, ascending. Precondition: finished.
    std::vector<std::uint32_t> KeptLines() const;

private:
    std::u16string units_;
    std::vector<std::size_t> starts_;  // title i is units_[starts_[i], starts_[i + 1])
    std::vector<RecordedRemoval> removals_;
};

}  // namespace quenfold
