/*
 * Converts titles to and from the form an editor holds. ToEditorForm counts first: it returns the
 * text untouched when nothing needs changing, replaces in place when only held characters occur,
 * and builds a longer copy only when escapes are needed. AppendFromEditorForm reverses this by
 * copying the runs between special units.
 */
#include "files/EditorForm.h"

#include <algorithm>

namespace quenfold {

namespace {

// The escape unit, then the stand-ins of the characters below, in the same order.
constexpr char16_t kEscape = 0xF8E0;
constexpr char16_t kHeld[] = {0x2028, 0x2029, 0xFDD0, 0xFDD1};
constexpr char16_t kFirstStandIn = kEscape + 1;
constexpr char16_t kLastStandIn = kEscape + std::size(kHeld);

bool IsStandInOrEscape(char16_t unit) { return unit >= kEscape && unit <= kLastStandIn; }

// Returns the stand-in of unit, or 0 when it has none.
char16_t StandInOf(char16_t unit) {
    for (std::size_t k = 0; k < std::size(kHeld); ++k) {
        if (kHeld[k] == unit) return static_cast<char16_t>(kFirstStandIn + k);
    }
    return 0;
}

}  // namespace

QString ToEditorForm(QString text) {
    qsizetype escapes = 0;
    bool standIns = false;
    for (const QChar c : std::as_const(text)) {
        const char16_t unit = c.unicode();
        if (IsStandInOrEscape(unit))
            ++escapes;
        else if (StandInOf(unit) != 0)
            standIns = true;
    }
    if (escapes == 0) {
        if (!standIns) return text;
        // One unit for one: replaced where it stands.
        for (QChar& c : text) {
            if (const char16_t standIn = StandInOf(c.unicode())) c = QChar(standIn);
        }
        return text;
    }
    QString held;
    held.reserve(text.size() + escapes);
    for (const QChar c : std::as_const(text)) {
        const char16_t unit = c.unicode();
        if (IsStandInOrEscape(unit)) {
            held += QChar(kEscape);
            held += c;
        } else if (const char16_t standIn = StandInOf(unit)) {
            held += QChar(standIn);
        } else {
            held += c;
        }
    }
    return held;
}

void AppendFromEditorForm(QString& out, QStringView held) {
    const auto special = [](QChar c) { return IsStandInOrEscape(c.unicode()); };
    qsizetype from = 0;
    while (from < held.size()) {
        const qsizetype at = std::find_if(held.begin() + from, held.end(), special) - held.begin();
        out.append(held.mid(from, at - from));
        if (at == held.size()) break;
        const char16_t unit = held[at].unicode();
        if (unit == kEscape) {
            // An escape at the very end, or before an ordinary unit, is kept as it stands and
            // takes one unit.
            const bool escaped = at + 1 < held.size() && IsStandInOrEscape(held[at + 1].unicode());
            out += escaped ? held[at + 1] : held[at];
            from = at + (escaped ? 2 : 1);
        } else {
            out += QChar(kHeld[unit - kFirstStandIn]);
            from = at + 1;
        }
    }
}

QString FromEditorForm(QStringView held) {
    QString text;
    text.reserve(held.size());
    AppendFromEditorForm(text, held);
    return text;
}

}  // namespace quenfold
