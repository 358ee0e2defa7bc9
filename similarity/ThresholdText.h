#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The threshold written as text: its range and precision, and the reading of its digits by the
// command line (strict) and by the window's editor (lenient, clamped and rounded). Both give a
// whole number of hundredths of a percent, which ThresholdFromHundredths turns into the double
// the pass compares against.

namespace quenfold {

// The threshold's range and precision, in hundredths of a percent.
inline constexpr std::int64_t kThresholdMinHundredths = 100;   // 1 %
inline constexpr std::int64_t kThresholdMaxHundredths = 9900;  // 99 %
inline constexpr std::int64_t kThresholdStepHundredths = 100;  // 1 %
inline constexpr int kThresholdDecimalPlaces = 2;
// Digits the editor allows in front of the decimal separator (in all, when there is none).
inline constexpr int kThresholdMaxIntegerDigits = 15;

// Returns the percentage written in `text` as a whole number of hundredths (80.5 gives 8050),
// or no value unless it is a plain decimal from 1 to 99 with at most two decimals
// (digits, optionally a '.' and one or two digits; no sign, blanks or exponent).
std::optional<std::int64_t> ParseThresholdHundredths(std::string_view text);

// What a text of the threshold editor reads as.
struct ThresholdReading {
    enum class Kind { NoValue, Value, Unreadable };
    Kind kind = Kind::NoValue;
    std::int64_t hundredths = 0;  // clamped to 1..99 % and rounded; only for Kind::Value
};

// Returns whether the unit can belong to a number: a digit, '+', '-' or the separator.
bool IsNumberCharacter(char16_t c, char16_t decimalSeparator);

// Returns the text with every unit that cannot belong to a number removed.
std::u16string NumberCharacters(std::u16string_view text, char16_t decimalSeparator);

// Returns what the text reads as: no value when no number character is left; otherwise an
// optional sign, digits and at most one separator (a lone sign reads as 0), moved into 1..99
// and rounded half away from zero to two decimals; Unreadable for anything else (".", "1-2").
ThresholdReading ReadThreshold(std::u16string_view text, char16_t decimalSeparator);

// Returns the shortest text of a value: 8000 -> "80", 8050 -> "80.5", 8005 -> "80.05".
// Precondition: 0 <= hundredths.
std::u16string ShortestThresholdText(std::int64_t hundredths, char16_t decimalSeparator);

// Returns the value one step away (steps may be negative), clamped to 1..99; from no value 1.
std::int64_t SteppedThreshold(std::optional<std::int64_t> hundredths, int steps);

// Returns whether typing may turn the text into candidate: it reads as a number or is a
// lone sign or empty, is not negative, has at most two decimals, and a typed digit does not
// make a 16th digit in front of the separator when nothing was selected.
bool AcceptsTypedText(std::u16string_view before, std::u16string_view candidate, char16_t typed, bool hadSelection,
                      char16_t decimalSeparator);

}  // namespace quenfold
