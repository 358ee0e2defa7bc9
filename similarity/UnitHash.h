#pragma once

#include <cstdint>

namespace quenfold {

// Multiplicative (Fibonacci) hashing: an odd multiplier near 2^32 / phi, or 2^64 / phi,
// spreads nearby keys over the top bits of the product, which make the hash.
constexpr std::uint32_t kUnitHashMultiplier = 2654435761u;
constexpr std::uint64_t kKeyHashMultiplier = 0x9E3779B97F4A7C15ull;

// Returns a hash of the code unit in [0, 2^bits). Precondition: 1 <= bits <= 31.
constexpr std::uint32_t HashUnit(char16_t unit, unsigned bits) {
    return (static_cast<std::uint32_t>(unit) * kUnitHashMultiplier) >> (32 - bits);
}

}  // namespace quenfold
