#pragma once

#include <cstdint>
#include <optional>

#include <QChar>
#include <QString>

namespace quenfold {

// The threshold editor's range and precision, in hundredths of a percent.
inline constexpr std::int64_t kThresholdMinHundredths = 100;   // 1 %
inline constexpr std::int64_t kThresholdMaxHundredths = 9900;  // 99 %
inline constexpr std::int64_t kThresholdStepHundredths = 100;  // 1 %
inline constexpr int kThresholdDecimalPlaces = 2;
// Digits allowed in front of the decimal separator (in all, when there is none).
inline constexpr int kThresholdMaxIntegerDigits = 15;

// What a text of the threshold editor reads as.
struct ThresholdReading {
    enum class Kind { NoValue, Value, Unreadable };
    Kind kind = Kind::NoValue;
    std::int64_t hundredths = 0;  // clamped to 1..99 % and rounded; only for Kind::Value
};

// Returns whether the character can belong to a number: a digit, '+', '-' or the separator.
bool IsNumberCharacter(QChar c, QChar decimalSeparator);

// Returns the text with every character that cannot belong to a number removed.
QString NumberCharacters(const QString& text, QChar decimalSeparator);

// Returns what the text reads as: no value when no number character is left; otherwise an
// optional sign, digits and at most one separator (a lone sign reads as 0), moved into 1..99
// and rounded half away from zero to two decimals; Unreadable for anything else (".", "1-2").
ThresholdReading ReadThreshold(const QString& text, QChar decimalSeparator);

// Returns the shortest text of a value: 8000 -> "80", 8050 -> "80.5", 8005 -> "80.05".
QString ShortestThresholdText(std::int64_t hundredths, QChar decimalSeparator);

// Returns the value one step away (steps may be negative), clamped to 1..99; from no value 1.
std::int64_t SteppedThreshold(std::optional<std::int64_t> hundredths, int steps);

// Returns whether typing may turn the text into candidate: it reads as a number or is a
// lone sign or empty, is not negative, has at most two decimals, and a typed digit does not
// make a 16th digit in front of the separator when nothing was selected.
bool AcceptsTypedText(const QString& before, const QString& candidate, QChar typed,
                      bool hadSelection, QChar decimalSeparator);

}  // namespace quenfold
