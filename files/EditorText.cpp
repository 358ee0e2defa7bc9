#include "files/EditorText.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "files/EditorForm.h"
#include "files/TitleQString.h"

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

TitleList EditorTitles(const QPlainTextEdit& editor) {
    // The raw text holds the document's lines separated by U+2029, in one piece; a title's
    // own U+2029 is held as a stand-in, so every U+2029 here ends a line.
    const QString raw = editor.document()->toRawText();
    TitleList titles;
    QString title;
    for (qsizetype from = 0; from < raw.size();) {
        qsizetype end = raw.indexOf(QChar::ParagraphSeparator, from);
        if (end < 0) end = raw.size();
        title.resize(0);
        AppendFromEditorForm(title, QStringView(raw).mid(from, end - from));
        titles.push_back(TitleFromQString(title));
        from = end + 1;
    }
    return titles;
}

void ReplaceEditorText(QPlainTextEdit& editor, const QString& crlfText) {
    const QString held = ToEditorForm(crlfText);
    if (HoldsText(*editor.document(), held)) return;
    // One replacement of the whole document: the editor reports one change and puts the
    // caret at the start.
    editor.setPlainText(held);
}

void AppendEditorLine(QPlainTextEdit& editor, const QString& title) {
    EditorLineBatch line;
    line.Add(title);
    line.AppendTo(editor);
}

void EditorLineBatch::Add(QStringView title) {
    if (size_ > 0) held_ += u'\n';
    if (title.isEmpty() && firstEmptyEnd_ < 0) firstEmptyEnd_ = held_.size();
    held_ += ToEditorForm(title.toString());
    ++size_;
}

void EditorLineBatch::AppendTo(QPlainTextEdit& editor) {
    if (size_ == 0) return;
    const QTextDocument& document = *editor.document();
    const bool endsWithBreak = document.lastBlock().length() == 1;  // the last line is empty
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    // Appended one by one after a final break, each title comes with the break after it,
    // which leaves a final break for the next. After a last line that is not empty, each
    // title comes with a break before it, until an empty title leaves an empty last line:
    // from there on titles take the break after them. So the text is the titles with a
    // break after each, but there: a break in front instead, and none after the first
    // empty title (or after the last title, when none is empty).
    held_ += u'\n';
    if (!endsWithBreak) {
        held_.remove(firstEmptyEnd_ >= 0 ? firstEmptyEnd_ : held_.size() - 1, 1);
        held_.prepend(u'\n');
    }
    // One insertion is one edit of the document, so one change notification; a line
    // break is a new block. A caret standing at the end moves along with the insertion.
    cursor.insertText(held_);
    held_.resize(0);  // keeps its capacity for the next batch
    size_ = 0;
    firstEmptyEnd_ = -1;
    // Setting the caret also scrolls it into view, which costs about as much as the
    // insertion on a long document, so it is done only when the caret stood elsewhere.
    if (editor.textCursor().position() != cursor.position() || editor.textCursor().hasSelection()) {
        editor.setTextCursor(cursor);
    }
}

bool EditorHoldsTitles(const QPlainTextEdit& editor, qsizetype count,
                       const std::function<QStringView(qsizetype)>& title) {
    const QTextDocument& document = *editor.document();
    // Every title is a line, and the text's final line break leaves an empty last line.
    if (document.blockCount() != count + 1 || document.lastBlock().length() != 1) return false;
    // The raw text in one copy, its lines ended by U+2029 (a title's own U+2029 is held as a
    // stand-in): reading each line by itself costs many times more.
    const QString raw = document.toRawText();
    QStringView rest(raw);
    QString line;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = rest.indexOf(QChar::ParagraphSeparator);
        if (end < 0) return false;
        line.clear();
        AppendFromEditorForm(line, rest.left(end));
        if (QStringView(line) != title(i)) return false;
        rest = rest.mid(end + 1);
    }
    return rest.isEmpty();
}

void InsertEditorLines(QPlainTextEdit& editor, const std::vector<std::pair<qsizetype, QString>>& lines) {
    QTextDocument& document = *editor.document();
    QTextCursor cursor(&document);
    // One edit block: the document reports one change, and lays itself out once, at its end.
    cursor.beginEditBlock();
    for (const auto& [line, title] : lines) {
        cursor.setPosition(document.findBlockByNumber(static_cast<int>(line)).position());
        cursor.insertText(ToEditorForm(title) + u'\n');
    }
    cursor.endEditBlock();
}

void RemoveEditorLines(QPlainTextEdit& editor, const std::vector<qsizetype>& lines) {
    QTextDocument& document = *editor.document();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the last line up, so the numbers of the lines still to remove stay as they are.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QTextBlock block = document.findBlockByNumber(static_cast<int>(*line));
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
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
