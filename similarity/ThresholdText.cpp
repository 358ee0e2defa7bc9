/*
 * Parses, clamps, formats and steps threshold percentages held as whole hundredths. SplitNumber
 * breaks text into sign, integer digits, separator and fraction digits, and every reader goes
 * through it. ParseThresholdHundredths applies it strictly to ASCII text with '.' and refuses
 * out-of-range values. ReadThreshold first keeps only the number characters of edited text and
 * clamps what it reads. ShortestThresholdText writes hundredths back without trailing zeros,
 * SteppedThreshold moves a value by whole steps within the range, and AcceptsTypedText decides
 * whether a keystroke in the editor is kept.
 */
#include "similarity/ThresholdText.h"

#include <algorithm>
#include <cassert>

namespace quenfold {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr auto kDecimalPlaces = static_cast<std::size_t>(kThresholdDecimalPlaces);

// The parts of a number text: sign, digits in front of the separator, digits after it. The
// digits are views into the text split.
struct NumberParts {
    bool hasSign = false;
    bool negative = false;
    bool hasSeparator = false;
    std::u16string_view integerDigits;
    std::u16string_view fractionDigits;
};

// Splits "[+|-]digits[sep digits]" (a lone sign allowed); nothing for any other shape.
std::optional<NumberParts> SplitNumber(std::u16string_view number, char16_t separator) {
    NumberParts parts;
    std::size_t i = 0;
    // A sign is taken only at the very start; a sign further on stops the digit scan and then
    // fails the end check.
    if (i < number.size() && (number[i] == u'+' || number[i] == u'-')) {
        parts.hasSign = true;
        parts.negative = number[i] == u'-';
        ++i;
    }
    const std::size_t integerStart = i;
    while (i < number.size() && IsDigit(number[i])) ++i;
    parts.integerDigits = number.substr(integerStart, i - integerStart);
    if (i < number.size() && number[i] == separator) {
        parts.hasSeparator = true;
        ++i;
        const std::size_t fractionStart = i;
        while (i < number.size() && IsDigit(number[i])) ++i;
        parts.fractionDigits = number.substr(fractionStart, i - fractionStart);
    }
    // Anything left over rejects the shape: in "1.2.3" the scan stops at the second separator.
    if (i != number.size()) return std::nullopt;
    const bool hasDigits = !parts.integerDigits.empty() || !parts.fractionDigits.empty();
    // A lone "+" or "-" passes, but "." alone or "+." has neither digits nor the lone-sign shape
    // and is rejected.
    const bool loneSign = number.size() == 1 && !parts.hasSeparator;
    if (!hasDigits && !loneSign) return std::nullopt;
    return parts;
}

// Returns the magnitude of the parts in hundredths, rounded half away from zero on the exact
// decimal; any magnitude of 100 or more gives 10000, so the result always fits.
std::int64_t RoundedHundredths(const NumberParts& parts) {
    std::u16string_view integer = parts.integerDigits;
    while (!integer.empty() && integer.front() == u'0') integer.remove_prefix(1);
    // Once leading zeros are dropped ("0099" reads as "99"), three or more digits mean at least
    // 100. Returning early also keeps long digit strings from overflowing.
    if (integer.size() > 2) return 10000;
    // At most 99.999...: exact in 64-bit integers from here on.
    std::int64_t hundredths = 0;
    // Each integer digit is worth 100 hundredths in place, so "42" gives 4200. Then the first
    // fraction digit counts tens and the next ones units.
    for (char16_t digit : integer) hundredths = hundredths * 10 + (digit - u'0') * 100;
    const std::u16string_view fraction = parts.fractionDigits;
    for (std::size_t k = 0; k < kDecimalPlaces; ++k) {
        const int digit = k < fraction.size() ? fraction[k] - u'0' : 0;
        hundredths += digit * (k == 0 ? 10 : 1);
    }
    // Only the first digit past the kept places decides the rounding: "42.375" gives 4237, then
    // 4238, while "42.374" stays 4237.
    if (fraction.size() > kDecimalPlaces && fraction[kDecimalPlaces] >= u'5') ++hundredths;
    return hundredths;
}

// Returns the value of the parts in hundredths, clamped to the range and rounded.
std::int64_t ClampedHundredths(const NumberParts& parts) {
    const bool isZero =
        std::all_of(parts.integerDigits.begin(), parts.integerDigits.end(), [](char16_t c) { return c == u'0'; }) &&
        std::all_of(parts.fractionDigits.begin(), parts.fractionDigits.end(), [](char16_t c) { return c == u'0'; });
    // Any nonzero negative, even "-0.001", reads as the minimum. "-0", "-0.00" and a lone "-"
    // count as zero and take the normal path.
    if (parts.negative && !isZero) return kThresholdMinHundredths;
    return std::clamp(RoundedHundredths(parts), kThresholdMinHundredths, kThresholdMaxHundredths);
}

}  // namespace

std::optional<std::int64_t> ParseThresholdHundredths(std::string_view text) {
    // Bytes outside ASCII become units that are neither digits nor the separator.
    std::u16string units;
    units.reserve(text.size());
    for (char c : text) units.push_back(static_cast<unsigned char>(c));
    const auto parts = SplitNumber(units, u'.');
    // The command-line form is strict: no sign, at least one integer digit, and after a separator
    // between one and kDecimalPlaces fraction digits. So ".5", "80." and "+80" are refused.
    if (!parts || parts->hasSign || parts->integerDigits.empty()) return std::nullopt;
    if (parts->hasSeparator && (parts->fractionDigits.empty() || parts->fractionDigits.size() > kDecimalPlaces))
        return std::nullopt;
    const std::int64_t hundredths = RoundedHundredths(*parts);  // exact: two decimals at most
    // Out-of-range values are refused here rather than clamped as ReadThreshold does.
    if (hundredths < kThresholdMinHundredths || hundredths > kThresholdMaxHundredths) return std::nullopt;
    return hundredths;
}

bool IsNumberCharacter(char16_t c, char16_t decimalSeparator) {
    return IsDigit(c) || c == u'+' || c == u'-' || c == decimalSeparator;
}

std::u16string NumberCharacters(std::u16string_view text, char16_t decimalSeparator) {
    std::u16string kept;
    for (char16_t c : text)
        if (IsNumberCharacter(c, decimalSeparator)) kept += c;
    return kept;
}

ThresholdReading ReadThreshold(std::u16string_view text, char16_t decimalSeparator) {
    const std::u16string number = NumberCharacters(text, decimalSeparator);
    // Text with no number character at all returns the default reading. Number characters that do
    // not form one number, such as "1-2" (from "1 - 2"), are Unreadable.
    if (number.empty()) return {};
    const auto parts = SplitNumber(number, decimalSeparator);
    if (!parts) return {ThresholdReading::Kind::Unreadable, 0};
    return {ThresholdReading::Kind::Value, ClampedHundredths(*parts)};
}

std::u16string ShortestThresholdText(std::int64_t hundredths, char16_t decimalSeparator) {
    assert(hundredths >= 0);
    std::u16string text;
    for (char c : std::to_string(hundredths / 100)) text += static_cast<char16_t>(c);
    const std::int64_t cents = hundredths % 100;
    // 8000 gives "80", 8050 gives "80" then the separator and "5", and 8005 keeps its zero: "80"
    // then the separator and "05".
    if (cents == 0) return text;
    text += decimalSeparator;
    text += static_cast<char16_t>(u'0' + cents / 10);
    if (cents % 10 != 0) text += static_cast<char16_t>(u'0' + cents % 10);
    return text;
}

std::int64_t SteppedThreshold(std::optional<std::int64_t> hundredths, int steps) {
    // Without a current value the result is the minimum whatever the steps; otherwise the clamp
    // keeps repeated steps within the range.
    if (!hundredths) return kThresholdMinHundredths;
    return std::clamp(*hundredths + std::int64_t{steps} * kThresholdStepHundredths, kThresholdMinHundredths,
                      kThresholdMaxHundredths);
}

bool AcceptsTypedText(std::u16string_view before, std::u16string_view candidate, char16_t typed, bool hadSelection,
                      char16_t decimalSeparator) {
    if (!IsNumberCharacter(typed, decimalSeparator)) return false;
    const std::u16string number = NumberCharacters(candidate, decimalSeparator);
    if (number.empty()) return true;
    const auto parts = SplitNumber(number, decimalSeparator);
    if (!parts) return false;
    // A minus sign is allowed only while nothing follows it: "-" is kept, "-5" is refused, "+5" is
    // kept.
    if (parts->negative && !(parts->integerDigits.empty() && parts->fractionDigits.empty())) return false;
    if (parts->fractionDigits.size() > kDecimalPlaces) return false;
    // Reads the integer digits of the text before the keystroke, wherever the new digit lands.
    // When the keystroke replaces a selection, this limit is skipped.
    if (IsDigit(typed) && !hadSelection) {
        const std::u16string beforeNumber = NumberCharacters(before, decimalSeparator);
        const auto beforeParts = SplitNumber(beforeNumber, decimalSeparator);
        const auto maxDigits = static_cast<std::size_t>(kThresholdMaxIntegerDigits);
        if (beforeParts && beforeParts->integerDigits.size() >= maxDigits) return false;
    }
    return true;
}

}  // namespace quenfold
