#pragma once

#include <cstdint>

#include "similarity/Title.h"
#include "similarity/UnitHash.h"

namespace quenfold {

// Returns the number of bits set, inline on every x86-64 (std::popcount becomes a library
// call where the instruction is not assumed).
inline int CountBits(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

// Returns a 64-bit set of the title's code units, each unit hashed to one bit. Every bit set
// in a but not in b stands for at least one unit of a that b lacks, and distinct bits for
// distinct units, so CountBits(a & ~b) never exceeds the number of units of a missing from b.
inline std::uint64_t TitleSignature(TitleView title) {
    std::uint64_t signature = 0;
    for (const char16_t unit : title) {
        signature |= std::uint64_t{1} << HashUnit(unit, 6);
    }
    return signature;
}

// Returns whether the signatures alone prove that one title lacks more than kmax units of the
// other: then the bag distance, and with it the distance, is above kmax.
inline bool SignaturesExceed(std::uint64_t a, std::uint64_t b, std::int32_t kmax) {
    return CountBits(a & ~b) > kmax || CountBits(b & ~a) > kmax;
}

}  // namespace quenfold
