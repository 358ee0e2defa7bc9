#pragma once

#include <cstddef>
#include <cstdint>

namespace quenfold {

// Writes to `out`, in order, the positions p < count whose signature `signatures[p]` the
// signature `signature` does not prove too far under `kmax` (SignaturesExceed is false for
// them), and returns how many it wrote. `out` holds room for `count` positions. Uses the
// processor's popcount instruction where it has one.
std::size_t SignatureSurvivors(std::uint64_t signature, const std::uint64_t* signatures, std::size_t count,
                               std::int32_t kmax, std::uint32_t* out);

// The same without the popcount instruction, whatever the processor; for the tests.
std::size_t PlainSignatureSurvivors(std::uint64_t signature, const std::uint64_t* signatures, std::size_t count,
                                    std::int32_t kmax, std::uint32_t* out);

}  // namespace quenfold
