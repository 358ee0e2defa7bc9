#pragma once

#include <QString>
#include <QStringView>

// How an editor holds a title. Its text document ends a line not only at CR and LF but also
// at U+2029, U+FDD0 and U+FDD1, and shows a line broken in two at U+2028; in a title only CR
// and LF end it. So each of those four characters is held as a stand-in of its own from the
// Private Use Area, one unit for one, and the editor shows the title on one line. A unit of
// the title that is itself a stand-in or the escape unit is held behind the escape unit, so
// every title reads back exactly as it went in.

namespace quenfold {

// Returns the text as an editor holds it: U+2028, U+2029, U+FDD0 and U+FDD1 as their
// stand-ins, a stand-in or escape unit of the text behind the escape unit; every other unit,
// CR and LF included, unchanged. Returns the text itself (no copy) when nothing changes.
QString ToEditorForm(QString text);

// Appends the text an editor holds, read back, to out: a stand-in becomes its character, an
// escape unit followed by a stand-in or escape unit becomes that unit; every other unit, a
// lone escape unit included (typed, not made by ToEditorForm), stays.
void AppendFromEditorForm(QString& out, QStringView held);

// Returns the text an editor holds, read back as AppendFromEditorForm reads it.
QString FromEditorForm(QStringView held);

}  // namespace quenfold
