#include "similarity/PatternTable.h"

#include <algorithm>
#include <bit>

namespace quenfold {

void PatternTable::Build(TitleView title, Allowance allowance) {
    for (std::size_t r = 1; r < units_.size(); ++r) {
        if (units_[r] < kLatin) latinRow_[units_[r]] = 0;
    }
    units_.assign(1, 0);
    counts_.assign(1, 0);

    // The hash table holds the units from kLatin up and stays at most half full. It starts
    // large enough for every such unit of a title of up to a few thousand units, and grows
    // with the distinct units beyond.
    std::size_t others = 0;
    for (const char16_t unit : title) others += unit >= kLatin;
    std::size_t size = 16;
    while (size < 2 * (std::min<std::size_t>(others, 4096) + 1)) size *= 2;
    keys_.assign(size, kNoKey);
    rowOf_.assign(size, 0);
    shift_ = 32 - static_cast<std::uint32_t>(std::countr_zero(size));
    others = 0;
    for (const char16_t unit : title) {
        std::uint32_t row;
        if (unit < kLatin) {
            row = latinRow_[unit];
            if (row == 0) {
                row = latinRow_[unit] = static_cast<std::uint32_t>(units_.size());
                units_.push_back(unit);
                counts_.push_back(0);
            }
        } else {
            std::size_t slot = Find(unit);
            if (keys_[slot] == kNoKey) {
                if (2 * (others + 1) > keys_.size()) {
                    Grow();
                    slot = Find(unit);
                }
                ++others;
                keys_[slot] = unit;
                rowOf_[slot] = static_cast<std::uint32_t>(units_.size());
                units_.push_back(unit);
                counts_.push_back(0);
            }
            row = rowOf_[slot];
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

std::size_t PatternTable::Find(char16_t unit) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = Slot(unit);
    while (keys_[slot] != kNoKey && keys_[slot] != unit) slot = (slot + 1) & mask;
    return slot;
}

void PatternTable::Grow() {
    const std::size_t size = 2 * keys_.size();
    std::vector<std::uint32_t> keys(size, kNoKey);
    std::vector<std::uint32_t> rowOf(size, 0);
    keys.swap(keys_);
    rowOf.swap(rowOf_);
    shift_ = 32 - static_cast<std::uint32_t>(std::countr_zero(size));
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == kNoKey) continue;
        const std::size_t slot = Find(static_cast<char16_t>(keys[k]));
        keys_[slot] = keys[k];
        rowOf_[slot] = rowOf[k];
    }
}

}  // namespace quenfold
