/*
 * Turns the parts of a removal into review text: titles in the editors' form, scores at two
 * decimals, and thresholds as their shortest exact decimal or "无".
 */
#include "ui/RemovalTexts.h"

#include <array>
#include <charconv>

#include "files/EditorForm.h"
#include "files/TitleQString.h"

namespace quenfold {

QString ShownTitle(TitleView title) { return ToEditorForm(TitleToQString(title)); }

QString ShownScore(double score) { return QString::number(score, 'f', 2); }

QString ExactNumber(double value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminator, so the length comes from the end pointer it returns.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString ShownThreshold(const Threshold& threshold) {
    return threshold.has_value() ? ExactNumber(*threshold) : QStringLiteral("无");
}

}  // namespace quenfold
