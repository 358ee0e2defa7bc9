#pragma once

#include <cstdint>

#include "similarity/Title.h"

namespace quenfold {

// Returns a 64-bit set of the title's code units, each unit hashed to one bit. Every bit set
// in a but not in b stands for at least one unit of a that b lacks, and distinct bits for
// distinct units, so popcount(a & ~b) never exceeds the number of units of a missing from b.
inline std::uint64_t TitleSignature(TitleView title) {
    std::uint64_t signature = 0;
    for (const char16_t unit : title) {
        signature |= std::uint64_t{1} << ((static_cast<std::uint32_t>(unit) * 2654435761u) >> 26);
    }
    return signature;
}

}  // namespace quenfold
