/*
 * Indexes one title at a time into a PatternTable and reuses its storage from title to title. It
 * first clears the unit-to-row map of the previous title's units only. It then numbers the
 * distinct units by first appearance and counts them. Last it lays out the match words: dense, one
 * row of words per unit, when that fits the allowance, or otherwise per 64-unit block in small
 * open-addressed tables.
 */
#include "similarity/PatternTable.h"

#include <algorithm>

namespace quenfold {

void PatternTable::Build(TitleView title, Allowance allowance) {
    if (rowOfUnit_.empty()) rowOfUnit_.assign(std::size_t{1} << 16, 0);
    // Row 0 stands for "absent", so units_ starts with a placeholder and r starts at 1. Resetting
    // just these entries keeps the 65536-entry map cheap to clear.
    for (std::size_t r = 1; r < units_.size(); ++r) rowOfUnit_[units_[r]] = 0;
    units_.assign(1, 0);
    counts_.assign(1, 0);
    for (const char16_t unit : title) {
        std::uint32_t& row = rowOfUnit_[unit];
        if (row == 0) {
            // The row is set only once the unit is listed, so that a failed allocation
            // leaves nothing the next title would not clear.
            units_.push_back(unit);
            counts_.push_back(0);
            row = static_cast<std::uint32_t>(units_.size() - 1);
        }
        ++counts_[row];
    }

    words_ = std::max<std::size_t>(1, (title.size() + 63) / 64);
    const std::size_t denseBytes = counts_.size() * (words_ + 1) * sizeof(std::uint64_t);
    dense_ = denseBytes <= std::max(allowance.floorBytes, allowance.bytesPerUnit * title.size());
    if (dense_) {
        rows_.assign(counts_.size() * (words_ + 1), 0);
        for (std::size_t i = 0; i < title.size(); ++i) {
            rows_[Row(title[i]) * (words_ + 1) + i / 64] |= std::uint64_t{1} << (i % 64);
        }
        return;
    }
    blockKeys_.assign((words_ + 1) * kBlockSlots, 0);
    blockMasks_.assign((words_ + 1) * kBlockSlots, 0);
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char16_t unit = title[i];
        std::uint64_t* masks = blockMasks_.data() + (i / 64) * kBlockSlots;
        char16_t* keys = blockKeys_.data() + (i / 64) * kBlockSlots;
        std::size_t slot = BlockSlot(unit);
        while (masks[slot] != 0 && keys[slot] != unit) slot = (slot + 1) & (kBlockSlots - 1);
        keys[slot] = unit;
        masks[slot] |= std::uint64_t{1} << (i % 64);
    }
}

}  // namespace quenfold
