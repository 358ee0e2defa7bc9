#include "similarity/SignatureScan.h"

#include "similarity/TitleSignature.h"

namespace quenfold {

namespace {

// Each position is kept without a branch: whether a signature survives varies from title to
// title, and a mispredicted branch costs more than the two counts. The loop is written out
// in each function so that the count inlines into it (an instruction of the function's own
// target, or the plain bit count).
#define QUENFOLD_SIGNATURE_SWEEP(countBits)                                                \
    std::size_t kept = 0;                                                                  \
    for (std::size_t p = 0; p < count; ++p) {                                              \
        const std::uint64_t other = signatures[p];                                         \
        const auto exceeds = static_cast<unsigned>(countBits(signature & ~other) > kmax) | \
                             static_cast<unsigned>(countBits(other & ~signature) > kmax);  \
        out[kept] = static_cast<std::uint32_t>(p);                                         \
        kept += exceeds ^ 1u;                                                              \
    }                                                                                      \
    return kept;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("popcnt"))) std::size_t PopcountSurvivors(std::uint64_t signature,
                                                                const std::uint64_t* signatures, std::size_t count,
                                                                std::int32_t kmax, std::uint32_t* out) {
    QUENFOLD_SIGNATURE_SWEEP(__builtin_popcountll)
}

bool HasPopcount() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
}
#endif

}  // namespace

std::size_t PlainSignatureSurvivors(std::uint64_t signature, const std::uint64_t* signatures, std::size_t count,
                                    std::int32_t kmax, std::uint32_t* out){QUENFOLD_SIGNATURE_SWEEP(CountBits)}

std::size_t SignatureSurvivors(std::uint64_t signature, const std::uint64_t* signatures, std::size_t count,
                               std::int32_t kmax, std::uint32_t* out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (HasPopcount()) return PopcountSurvivors(signature, signatures, count, kmax, out);
#endif
    return PlainSignatureSurvivors(signature, signatures, count, kmax, out);
}

#undef QUENFOLD_SIGNATURE_SWEEP

}  // namespace quenfold
