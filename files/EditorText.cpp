#include "files/EditorText.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "files/EditorForm.h"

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
        AppendFromEditorForm(text, block.text());
    }
    return text;
}

void ReplaceEditorText(QPlainTextEdit& editor, const QString& crlfText) {
    const QString held = ToEditorForm(crlfText);
    if (HoldsText(*editor.document(), held)) return;
    // One replacement of the whole document: the editor reports one change and puts the
    // caret at the start.
    editor.setPlainText(held);
}

void AppendEditorLine(QPlainTextEdit& editor, const QString& title) {
    const QTextDocument& document = *editor.document();
    const bool endsWithBreak = document.lastBlock().length() == 1;  // the last line is empty
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    // One insertion is one edit of the document, so one change notification; a line
    // break is a new block. A caret standing at the end moves along with the insertion.
    const QString held = ToEditorForm(title);
    cursor.insertText(endsWithBreak ? held + u'\n' : u'\n' + held);
    // Setting the caret also scrolls it into view, which costs about as much as the
    // insertion on a long document, so it is done only when the caret stood elsewhere.
    if (editor.textCursor().position() != cursor.position() || editor.textCursor().hasSelection()) {
        editor.setTextCursor(cursor);
    }
}

QString SelectedEditorText(const QPlainTextEdit& editor) {
    // The selection's raw text, its line breaks as U+2029; a title's own U+2029 is held as
    // a stand-in, so each U+2029 here is a line break. (The document's plain-text export
    // would also turn U+00A0 into a space and U+2028 into LF.)
    const QString selected = editor.textCursor().selectedText();
    QString text;
    text.reserve(selected.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype end = selected.indexOf(QChar::ParagraphSeparator, from);
        AppendFromEditorForm(text, QStringView(selected).mid(from, (end < 0 ? selected.size() : end) - from));
        if (end < 0) break;
        text += u'\n';
        from = end + 1;
    }
    return text;
}

void InsertEditorText(QPlainTextEdit& editor, const QString& text) {
    QTextCursor cursor = editor.textCursor();
    // The document ends a line at CR LF, a lone CR and a lone LF, as the line rule does.
    cursor.insertText(ToEditorForm(text));
    editor.setTextCursor(cursor);
}

qsizetype LongestLineAfterInsert(const QPlainTextEdit& editor, QStringView text) {
    const QTextCursor cursor = editor.textCursor();
    const QTextDocument& document = *editor.document();
    const QTextBlock first = document.findBlock(cursor.selectionStart());
    const QTextBlock last = document.findBlock(cursor.selectionEnd());
    const qsizetype before = cursor.selectionStart() - first.position();
    const qsizetype after = last.position() + last.length() - 1 - cursor.selectionEnd();
    qsizetype longest = 0;
    qsizetype lineStart = 0;
    qsizetype joined = before;  // what the line being read is joined to
    for (qsizetype pos = 0; pos <= text.size(); ++pos) {
        if (pos < text.size() && text[pos] != u'\r' && text[pos] != u'\n') continue;
        const bool lastLine = pos == text.size();
        longest = std::max(longest, joined + pos - lineStart + (lastLine ? after : 0));
        if (lastLine) break;
        if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') ++pos;
        lineStart = pos + 1;
        joined = 0;
    }
    return longest;
}

}  // namespace quenfold
