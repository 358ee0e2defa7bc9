/*
 * Derives each editor's line figures from its document blocks, so a refresh copies no text.
 */
#include "ui/LinePosition.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace quenfold {

int EditorLineCount(const QPlainTextEdit& editor) {
    const QTextDocument& document = *editor.document();
    // A block's length counts its separator, so 1 means an empty line.
    const bool lastLineEmpty = document.lastBlock().length() <= 1;
    // Example: "a\nb\n" has three blocks and the last one is empty, so the count is 2.
    return document.blockCount() - (lastLineEmpty ? 1 : 0);
}

QString FormatLinePosition(const QPlainTextEdit& editor) {
    const int selectionStart = editor.textCursor().selectionStart();
    const int line = editor.document()->findBlock(selectionStart).blockNumber() + 1;
    // The max keeps L no greater than T when the caret sits on a trailing empty line.
    const int shownTotal = std::max(EditorLineCount(editor), line);
    return QStringLiteral("行数:%1/%2").arg(line).arg(shownTotal);
}

}  // namespace quenfold
