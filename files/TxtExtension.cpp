/*
 * Adds a ".txt" suffix unless the name's last three code units, with ASCII letters upper-cased,
 * spell TXT.
 */
#include "files/TxtExtension.h"

namespace quenfold {

namespace {

char16_t FoldAsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit; }

}  // namespace

QString WithTxtExtension(const QString& name) {
    constexpr char16_t kExtension[] = u"TXT";
    // Names shorter than three start unmatched, so the loop never indexes before the start.
    bool matches = name.size() >= 3;
    for (qsizetype i = 0; matches && i < 3; ++i) {
        matches = FoldAsciiUpper(name[name.size() - 3 + i].unicode()) == kExtension[i];
    }
    return matches ? name : name + QStringLiteral(".txt");
}

}  // namespace quenfold
