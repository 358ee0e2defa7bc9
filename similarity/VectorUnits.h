#pragma once

namespace quenfold {

// The vector instructions a comparison may use: none (plain 64-bit words), AVX2 (four
// comparisons side by side) or AVX-512 (eight).
enum class VectorUnits { None, Avx2, Avx512 };

// Returns the widest vector units this processor offers (checked once, at the first call).
VectorUnits BestVectorUnits();

// Returns `wanted`, or the widest units below it that this processor offers.
VectorUnits AvailableVectorUnits(VectorUnits wanted);

}  // namespace quenfold
