#pragma once

#include <QString>
#include <QStringView>

#include "similarity/Title.h"

// Conversions between the core's titles and Qt's strings, unit for unit. Qt's own
// conversions from UTF-16 (QString::fromUtf16, fromStdU16String) read a leading U+FEFF or
// U+FFFE as a byte-order mark: they drop it, and after U+FFFE swap the bytes of every unit.
// A title may begin with either, so every crossing goes through these instead.

namespace quenfold {

// Returns a view of the title's code units.
inline QStringView TitleQStringView(TitleView title) {
    return QStringView(title.data(), static_cast<qsizetype>(title.size()));
}

// Returns the title's code units as a QString.
inline QString TitleToQString(TitleView title) { return TitleQStringView(title).toString(); }

// Returns the text's code units as a title.
inline Title TitleFromQString(QStringView text) {
    return Title(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace quenfold
