/*
 * Turns threshold editor text into hundredths of a percent and back. NumberCharacters strips
 * everything except digits, signs and the given separator, SplitNumber checks the shape, and
 * ClampedHundredths turns the parts into an integer in 100..9900. ReadThreshold handles whole
 * texts such as pastes, while AcceptsTypedText judges each keystroke against a stricter shape.
 * ShortestThresholdText and SteppedThreshold produce the shown text and the arrow steps, and all
 * arithmetic stays in integers so two decimals are exact.
 */
#include "ui/ThresholdText.h"

#include <algorithm>

namespace quenfold {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The parts of a number text: sign, digits in front of the separator, digits after it.
struct NumberParts {
    bool negative = false;
    QString integerDigits;
    QString fractionDigits;
};

// Splits "[+|-]digits[sep digits]" (a lone sign allowed); nothing for any other shape.
std::optional<NumberParts> SplitNumber(const QString& number, QChar separator) {
    NumberParts parts;
    qsizetype i = 0;
    if (i < number.size() && (number[i] == u'+' || number[i] == u'-')) {
        parts.negative = number[i] == u'-';
        ++i;
    }
    while (i < number.size() && IsDigit(number[i])) parts.integerDigits += number[i++];
    bool hasSeparator = false;
    if (i < number.size() && number[i] == separator) {
        hasSeparator = true;
        ++i;
        while (i < number.size() && IsDigit(number[i])) parts.fractionDigits += number[i++];
    }
    // Any character left after the sign, the digits and one separator rejects the shape, such as a
    // second separator or a sign after digits in "1-2".
    if (i != number.size()) return std::nullopt;
    const bool hasDigits = !parts.integerDigits.isEmpty() || !parts.fractionDigits.isEmpty();
    // A lone "+" or "-" passes with empty digits, while "." alone or an empty number does not.
    const bool loneSign = number.size() == 1 && !hasSeparator;
    if (!hasDigits && !loneSign) return std::nullopt;
    return parts;
}

// Returns the value of the parts in hundredths, clamped to the range and rounded.
std::int64_t ClampedHundredths(const NumberParts& parts) {
    // Leading zeros are stripped so the digit count below measures magnitude: "007" counts as one
    // digit.
    QString integer = parts.integerDigits;
    while (integer.startsWith(u'0')) integer.remove(0, 1);
    // all_of over no fraction digits is true, so a lone "-" or "-0.00" counts as zero and is not
    // forced to the minimum.
    const bool isZero = integer.isEmpty() &&
        std::all_of(parts.fractionDigits.begin(), parts.fractionDigits.end(),
                    [](QChar c) { return c == u'0'; });
    if (parts.negative && !isZero) return kThresholdMinHundredths;
    // Three or more significant integer digits mean at least 100, which is above the range
    // whatever the fraction.
    if (integer.size() > 2) return kThresholdMaxHundredths;
    // At most 99.999...: exact in 64-bit integers from here on.
    std::int64_t hundredths = integer.isEmpty() ? 0 : integer.toLongLong() * 100;
    const QString fraction = parts.fractionDigits;
    // For "12.345" this gives 1200, plus 3*10 and 4, so 1234, and the third digit 5 rounds it to
    // 1235. Only that digit matters, because it alone decides whether the rest reaches half a
    // hundredth.
    for (int k = 0; k < kThresholdDecimalPlaces; ++k) {
        const int digit = k < fraction.size() ? fraction[k].unicode() - u'0' : 0;
        hundredths += digit * (k == 0 ? 10 : 1);
    }
    if (fraction.size() > kThresholdDecimalPlaces && fraction[kThresholdDecimalPlaces] >= u'5')
        ++hundredths;  // half away from zero on the exact decimal
    // Rounding can reach 10000 (from 99.995) and small inputs can be 0, so the clamp is still
    // needed: "0.004" gives 0 and ends at 100.
    return std::clamp(hundredths, kThresholdMinHundredths, kThresholdMaxHundredths);
}

}  // namespace

bool IsNumberCharacter(QChar c, QChar decimalSeparator) {
    return IsDigit(c) || c == u'+' || c == u'-' || c == decimalSeparator;
}

// Only the given separator is kept, so with ',' as the separator "1.5" becomes "15" and reads as
// 15 %.
QString NumberCharacters(const QString& text, QChar decimalSeparator) {
    QString kept;
    for (QChar c : text)
        if (IsNumberCharacter(c, decimalSeparator)) kept += c;
    return kept;
}

ThresholdReading ReadThreshold(const QString& text, QChar decimalSeparator) {
    const QString number = NumberCharacters(text, decimalSeparator);
    if (number.isEmpty()) return {};
    const auto parts = SplitNumber(number, decimalSeparator);
    if (!parts) return {ThresholdReading::Kind::Unreadable, 0};
    return {ThresholdReading::Kind::Value, ClampedHundredths(*parts)};
}

QString ShortestThresholdText(std::int64_t hundredths, QChar decimalSeparator) {
    // For 8005 this gives "80", then the separator, the tens digit '0' and the units digit '5',
    // making "80.05". The units digit is left off only when it is zero.
    QString text = QString::number(hundredths / 100);
    const std::int64_t cents = hundredths % 100;
    if (cents == 0) return text;
    text += decimalSeparator;
    text += QChar(static_cast<char16_t>(u'0' + cents / 10));
    if (cents % 10 != 0) text += QChar(static_cast<char16_t>(u'0' + cents % 10));
    return text;
}

std::int64_t SteppedThreshold(std::optional<std::int64_t> hundredths, int steps) {
    // With no value the step count is ignored and the result is the minimum.
    if (!hundredths) return kThresholdMinHundredths;
    return std::clamp(*hundredths + std::int64_t{steps} * kThresholdStepHundredths,
                      kThresholdMinHundredths, kThresholdMaxHundredths);
}

bool AcceptsTypedText(const QString& before, const QString& candidate, QChar typed,
                      bool hadSelection, QChar decimalSeparator) {
    if (!IsNumberCharacter(typed, decimalSeparator)) return false;
    const QString number = NumberCharacters(candidate, decimalSeparator);
    // An empty number is accepted so the box can be cleared while typing.
    if (number.isEmpty()) return true;
    const auto parts = SplitNumber(number, decimalSeparator);
    if (!parts) return false;
    // A lone "-" passes so a sign can be typed first, but any digit alongside it is refused.
    if (parts->negative && !(parts->integerDigits + parts->fractionDigits).isEmpty())
        return false;
    if (parts->fractionDigits.size() > kThresholdDecimalPlaces) return false;
    // The length check counts the integer digits of the text before the keystroke, wherever the
    // caret is. With a selection the typed digit may replace digits, so no check is made, and a
    // before text that does not split is not limited either.
    if (IsDigit(typed) && !hadSelection) {
        const auto beforeParts = SplitNumber(NumberCharacters(before, decimalSeparator),
                                             decimalSeparator);
        if (beforeParts && beforeParts->integerDigits.size() >= kThresholdMaxIntegerDigits)
            return false;
    }
    return true;
}

}  // namespace quenfold
