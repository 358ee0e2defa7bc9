/*
 * Parses a threshold percentage into whole hundredths with a scan written by hand, so no locale,
 * sign, blank or exponent is ever accepted.
 */
#include "cli/ThresholdArgument.h"

#include <algorithm>

namespace quenfold::cli {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr std::int64_t kLowest = 100;   // 1 %
constexpr std::int64_t kHighest = 9900;  // 99 %
}  // namespace

std::optional<std::int64_t> ParseThresholdHundredths(std::string_view text) {
    std::size_t pos = 0;
    std::int64_t whole = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // Saturate: any number this large is out of range anyway.
        whole = std::min<std::int64_t>(whole * 10 + (text[pos] - '0'), 1'000'000);
        ++pos;
    }
    if (pos == 0) return std::nullopt;

    // Saturation keeps whole at most 1,000,000, so this stays far from overflow.
    std::int64_t hundredths = whole * 100;
    if (pos < text.size()) {
        if (text[pos] != '.') return std::nullopt;
        const std::string_view decimals = text.substr(pos + 1);
        if (decimals.empty() || decimals.size() > 2) return std::nullopt;
        for (char c : decimals) {
            if (!IsDigit(c)) return std::nullopt;
        }
        // The first decimal counts tenths of a percent: "80.5" gives 8000 + 50 = 8050, and "80.05"
        // gives 8000 + 5 = 8005.
        hundredths += (decimals[0] - '0') * 10 + (decimals.size() == 2 ? decimals[1] - '0' : 0);
    }
    // Checked after the decimals, so "99.01" (9901) fails while "99" and "1.00" pass.
    if (hundredths < kLowest || hundredths > kHighest) return std::nullopt;
    return hundredths;
}

}  // namespace quenfold::cli
