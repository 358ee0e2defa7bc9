#pragma once

#include <QString>

class QPlainTextEdit;

namespace quenfold {

// Returns the editor's line count: its lines, minus one when the last line is empty
// (0 exactly for an empty editor). Reads only the document's block count and last block.
int EditorLineCount(const QPlainTextEdit& editor);

// Returns the line position label of the editor: "行数:" L "/" T, where L is the line of the
// selection start (from 1) and T the larger of L and the line count. Changes nothing and
// does not copy the text.
QString FormatLinePosition(const QPlainTextEdit& editor);

}  // namespace quenfold
