#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quenfold::cli {

// Returns the percentage written in `text` as a whole number of hundredths (80.5 gives 8050),
// or no value unless it is a plain decimal from 1 to 99 with at most two decimals
// (digits, optionally a '.' and one or two digits; no sign, blanks or exponent).
std::optional<std::int64_t> ParseThresholdHundredths(std::string_view text);

}  // namespace quenfold::cli
