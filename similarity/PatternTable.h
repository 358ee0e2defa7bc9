#pragma once

#include <cstdint>
#include <vector>

#include "similarity/Title.h"
#include "similarity/UnitHash.h"

namespace quenfold {

// Where each code unit occurs in one title, as 64-bit match words: bit p of word w is set
// where unit 64w + p of the title is the unit asked for. Every distinct unit gets a row number
// (1, 2, ...; 0 for a unit the title lacks) and a count of its occurrences.
//
// The words are held one of two ways, chosen per title so that memory stays linear in its
// length:
// - dense: a full row of words per distinct unit, read with no search; its size is
//   distinct units x words, so it is used only while that stays within the allowance below.
// - by block: per 64-unit block, a small hash table of the (at most 64) units present in it;
//   about 20 bytes per unit of the title whatever its alphabet.
class PatternTable {
public:
    // Memory allowed for the dense words: at least `floorBytes`, or `bytesPerUnit` per unit of
    // the title if that is more.
    struct Allowance {
        std::size_t bytesPerUnit = 64;
        std::size_t floorBytes = std::size_t{1} << 20;
    };

    // Indexes `title` (as given; callers fold it first). Reuses storage.
    void Build(TitleView title, Allowance allowance);

    // Returns the row of `unit`, or 0 when the title lacks it.
    std::uint32_t Row(char16_t unit) const { return rowOfUnit_[unit]; }

    // Returns the number of rows, the empty row 0 included.
    std::size_t Rows() const { return counts_.size(); }

    // Returns how often the unit of each row occurs (row 0: 0).
    const std::vector<std::int32_t>& Counts() const { return counts_; }

    // Returns the number of 64-bit words that cover the title (at least 1).
    std::size_t Words() const { return words_; }

    // Returns whether the words are held dense.
    bool Dense() const { return dense_; }

    // Dense only: returns the words of a row, Words() + 1 of them, the last one zero.
    const std::uint64_t* RowWords(std::uint32_t row) const { return rows_.data() + row * (words_ + 1); }

    // By block only: returns word w (w <= Words(); word Words() is zero) of `unit`.
    std::uint64_t BlockWord(std::size_t w, char16_t unit) const {
        const std::uint64_t* masks = blockMasks_.data() + w * kBlockSlots;
        const char16_t* keys = blockKeys_.data() + w * kBlockSlots;
        std::size_t slot = BlockSlot(unit);
        // A free slot has mask 0: a unit present in the block has at least one bit.
        while (masks[slot] != 0) {
            if (keys[slot] == unit) return masks[slot];
            slot = (slot + 1) & (kBlockSlots - 1);
        }
        return 0;
    }

private:
    static constexpr std::size_t kBlockSlots = 128;  // twice the units a block can hold

    static std::size_t BlockSlot(char16_t unit) { return HashUnit(unit, 7); }  // kBlockSlots = 2^7

    // The row of every UTF-16 unit (0 for the units the title lacks): one read per unit,
    // 256 KiB per table whatever the title; a new title clears only its predecessor's units.
    std::vector<std::uint32_t> rowOfUnit_;
    std::vector<char16_t> units_;       // unit of each row (row 0: unused)
    std::vector<std::int32_t> counts_;  // occurrences of the unit of each row
    std::size_t words_ = 1;
    bool dense_ = true;
    std::vector<std::uint64_t> rows_;        // dense: row r at r * (words_ + 1)
    std::vector<char16_t> blockKeys_;        // by block: kBlockSlots slots per block, one empty block last
    std::vector<std::uint64_t> blockMasks_;  // by block: the mask in the same slot, 0 when free
};

}  // namespace quenfold
