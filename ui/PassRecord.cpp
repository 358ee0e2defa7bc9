/*
 * Packs a pass's titles into one buffer with start offsets and collects each removal the pass
 * reports through the observer. After Finish sorts the removals by removed line, KeptLines walks
 * the lines and the removals together.
 */
#include "ui/PassRecord.h"

#include <algorithm>

namespace quenfold {

PassRecord::PassRecord(const TitleList& titles) {
    std::size_t total = 0;
    for (const Title& title : titles) total += title.size();
    units_.reserve(total);
    starts_.reserve(titles.size() + 1);
    for (const Title& title : titles) {
        starts_.push_back(units_.size());
        units_ += title;
    }
    // The closing offset makes title i run from starts_[i] to starts_[i+1]; titles "a" and "bc"
    // give offsets 0, 1 and 3.
    starts_.push_back(units_.size());
}

RemovalObserver PassRecord::Observer() {
    // The lambda holds this, so the record must outlive every call made through the observer.
    return [this](const Removal& removal, const Threshold& threshold) {
        removals_.push_back({static_cast<std::uint32_t>(removal.removed), static_cast<std::uint32_t>(removal.keptBy),
                             removal.score, threshold});
    };
}

void PassRecord::Finish() {
    std::sort(removals_.begin(), removals_.end(),
              [](const RecordedRemoval& a, const RecordedRemoval& b) { return a.removed < b.removed; });
}

std::vector<std::uint32_t> PassRecord::KeptLines() const {
    std::vector<std::uint32_t> kept;
    kept.reserve(TitleCount() - removals_.size());
    auto next = removals_.begin();
    for (std::uint32_t line = 0; line < TitleCount(); ++line) {
        if (next != removals_.end() && next->removed == line) {
            ++next;
        } else {
            kept.push_back(line);
        }
    }
    return kept;
}

}  // namespace quenfold
