#pragma once

#include <cstddef>
#include <cstdlib>

namespace quenfold::test {

// Multiplies the random case counts: QUENFOLD_TEST_SCALE (default 1, e.g. 0.25 under the
// sanitizers). Never lets a count fall below `minimum`.
inline std::size_t Scaled(std::size_t count, std::size_t minimum = 50) {
    double scale = 1.0;
    if (const char* text = std::getenv("QUENFOLD_TEST_SCALE")) scale = std::atof(text);
    const auto scaled = static_cast<std::size_t>(static_cast<double>(count) * scale);
    return scaled < minimum ? minimum : scaled;
}

}  // namespace quenfold::test
