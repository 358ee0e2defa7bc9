#include "similarity/ExactRatio.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace quenfold {

namespace {

// __extension__ keeps -Wpedantic quiet about the 128-bit integer of GCC and Clang.
__extension__ typedef unsigned __int128 U128;

int BitWidth(U128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return 64 + std::bit_width(high);
    return std::bit_width(static_cast<std::uint64_t>(v));
}

// Returns v rounded to `bits` significant bits, to nearest with ties to even. The result
// keeps v's scale: the dropped low bits are zero (a carry may add one bit of width).
U128 RoundToSignificand(U128 v, int bits) {
    const int width = BitWidth(v);
    if (width <= bits) return v;
    const int drop = width - bits;
    const U128 unit = U128{1} << drop;
    const U128 rest = v & (unit - 1);
    const U128 half = unit >> 1;
    U128 kept = v - rest;
    if (rest > half || (rest == half && (kept & unit) != 0)) kept += unit;
    return kept;
}

// Fixed-point scale of the computation: values are integers times 2^-kScale.
constexpr int kScale = 97;

}  // namespace

double RatioFromDistance(std::int32_t d, std::int32_t maxLen) {
    assert(0 <= d && d <= maxLen && maxLen >= 1);
    if (d == 0) return 1.0;
    if (d == maxLen) return 0.0;

    // The quotient d / maxLen lies in [2^-31, 1). Scaled by 2^96 its integer part has at
    // least 66 bits, so rounding it to 64 bits drops at least two bits; one sticky bit
    // for a non-zero remainder then decides ties exactly as the exact value would.
    const auto num = static_cast<U128>(static_cast<std::uint32_t>(d)) << (kScale - 1);
    const auto den = static_cast<U128>(static_cast<std::uint32_t>(maxLen));
    const U128 quotient = ((num / den) << 1) | ((num % den) != 0 ? 1 : 0);
    const U128 q64 = RoundToSignificand(quotient, 64);

    // 1 - q is exact at this scale; q < 1 - 2^-31 keeps the difference positive.
    const U128 diff64 = RoundToSignificand((U128{1} << kScale) - q64, 64);
    const U128 diff53 = RoundToSignificand(diff64, 53);

    // diff53 has at most 53 significant bits, so the conversion below is exact.
    const int width = BitWidth(diff53);
    const int shift = width > 53 ? width - 53 : 0;
    const auto mantissa = static_cast<std::uint64_t>(diff53 >> shift);
    return std::ldexp(static_cast<double>(mantissa), shift - kScale);
}

}  // namespace quenfold
