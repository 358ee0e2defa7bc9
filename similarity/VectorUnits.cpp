/*
 * Picks the widest vector units this processor supports, testing the CPU once and keeping the
 * answer in a function-local static. AvailableVectorUnits caps a requested level at that best.
 */
#include "similarity/VectorUnits.h"

namespace quenfold {

VectorUnits BestVectorUnits() {
    static const VectorUnits best = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")) {
            return VectorUnits::Avx512;
        }
        if (__builtin_cpu_supports("avx2")) return VectorUnits::Avx2;
#endif
        return VectorUnits::None;
    }();
    return best;
}

VectorUnits AvailableVectorUnits(VectorUnits wanted) {
    const VectorUnits best = BestVectorUnits();
    // The enum order None < Avx2 < Avx512 makes the integer comparison a rank, so wanting Avx512
    // on an AVX2-only machine gives Avx2.
    return static_cast<int>(wanted) <= static_cast<int>(best) ? wanted : best;
}

}  // namespace quenfold
