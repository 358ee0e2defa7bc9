#include "files/EditorText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quenfold {

namespace {

constexpr QStringView kCRLF = u"\r\n";

// Returns whether the document's lines are exactly the lines of crlfText.
bool HoldsText(const QTextDocument& document, QStringView crlfText) {
    qsizetype pos = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        qsizetype end = crlfText.indexOf(kCRLF, pos);
        const bool last = !block.next().isValid();
        if (last != (end < 0)) return false;
        if (end < 0) end = crlfText.size();
        if (QStringView(block.text()) != crlfText.mid(pos, end - pos)) return false;
        pos = end + kCRLF.size();
    }
    return true;
}

}  // namespace

QString EditorText(const QPlainTextEdit& editor) {
    const QTextDocument& document = *editor.document();
    QString text;
    text.reserve(document.characterCount() + document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) text += kCRLF;
        text += block.text();
    }
    return text;
}

void ReplaceEditorText(QPlainTextEdit& editor, const QString& crlfText) {
    if (HoldsText(*editor.document(), crlfText)) return;
    // One replacement of the whole document: the editor reports one change and puts the
    // caret at the start.
    editor.setPlainText(crlfText);
}

void AppendEditorLine(QPlainTextEdit& editor, const QString& title) {
    const QTextDocument& document = *editor.document();
    const bool endsWithBreak = document.lastBlock().length() == 1;  // the last line is empty
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    // One insertion is one edit of the document, so one change notification; a line
    // break is a new block. A caret standing at the end moves along with the insertion.
    cursor.insertText(endsWithBreak ? title + u'\n' : u'\n' + title);
    // Setting the caret also scrolls it into view, which costs about as much as the
    // insertion on a long document, so it is done only when the caret stood elsewhere.
    if (editor.textCursor().position() != cursor.position() || editor.textCursor().hasSelection()) {
        editor.setTextCursor(cursor);
    }
}

}  // namespace quenfold
