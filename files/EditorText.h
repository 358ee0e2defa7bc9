#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "similarity/Title.h"

class QPlainTextEdit;

// The editor text of a multi-line editor: its lines joined by CR LF. A line of the text is
// a block of the editor's document; a line break inside a title cannot be held. Every title
// goes in and comes out through these functions, which hold it in the editor's form
// (files/EditorForm.h), so characters the document would take for line breaks stay inside
// their title.

namespace quenfold {

// The longest line, in UTF-16 code units, that the editors take in from a file or a paste.
// Qt's text layout places a line in 26.6 fixed-point pixels: a line wider than 33,554,431
// pixels (at the editors' 13-pixel font about 2.58 million Chinese characters or 5.16
// million Latin letters) is laid out wrongly (it cannot be scrolled to, and is drawn in
// pieces or not at all), and one of some tens of millions of characters crashes it. At this
// limit a line of Chinese is 13 million pixels wide and takes about two seconds to lay out.
inline constexpr qsizetype kEditorLineLimit = 1'000'000;

// Returns the editor's lines joined by CR LF; an empty editor gives the empty text.
QString EditorText(const QPlainTextEdit& editor);

// Returns the editor's titles: its lines, the last one only when it is not empty, which is
// what the line splitting rule reads from EditorText (no titles for an empty editor).
TitleList EditorTitles(const QPlainTextEdit& editor);

// Replaces the editor's whole text with crlfText (CR LF, a lone CR and a lone LF each end
// a line) in one step: one change notification, the caret at position 0. Does nothing,
// and notifies nothing, when the editor already holds crlfText.
void ReplaceEditorText(QPlainTextEdit& editor, const QString& crlfText);

// Appends title as a line: at the end of an empty text or one that ends with CR LF, title
// + CR LF is inserted, else CR LF + title. The caret ends after the inserted text; one
// change notification. Title must hold no line break.
void AppendEditorLine(QPlainTextEdit& editor, const QString& title);

// Returns whether the editor's text is the count titles given, each followed by CR LF (the
// text of JoinLines): title(i) returns the i-th, from 0. Reads the editor line by line,
// without copying its whole text.
bool EditorHoldsTitles(const QPlainTextEdit& editor, qsizetype count,
                       const std::function<QStringView(qsizetype)>& title);

// Inserts titles as whole lines, each in front of the line with the given number (counted
// from 0 in the text as it stands once the earlier ones of the list are in; the list in
// ascending order). One edit, one change notification; the caret stays on the text it was
// on. Precondition: every number is at most the line count of the text at that moment
// minus one, so the line before which a title goes exists; a title holds no line break.
void InsertEditorLines(QPlainTextEdit& editor, const std::vector<std::pair<qsizetype, QString>>& lines);

// Removes whole lines with the line break that ends each (numbers counted from 0 in the text
// as it stands, ascending). One edit, one change notification. Precondition: every numbered
// line is followed by a line break.
void RemoveEditorLines(QPlainTextEdit& editor, const std::vector<qsizetype>& lines);

// Titles waiting to be appended to an editor as lines, all in one edit. The editor ends up
// with the text and the caret that AppendEditorLine for each title in turn would give it,
// but reports one change, lays out and scrolls once, and keeps one undo step for them all.
class EditorLineBatch {
public:
    // Adds a title after those already waiting. Title must hold no line break.
    void Add(QStringView title);
    // Returns the number of titles waiting.
    qsizetype Size() const { return size_; }
    // Appends the waiting titles to the editor as AppendEditorLine appends one (the caret
    // ends after the inserted text) in one edit, and empties the batch. Does nothing, and
    // notifies nothing, when no title is waiting.
    void AppendTo(QPlainTextEdit& editor);

private:
    QString held_;  // the titles in the editors' form, separated by LF
    qsizetype size_ = 0;
    qsizetype firstEmptyEnd_ = -1;  // where in held_ the first empty title ends, if any
};

// Returns the selected text, its lines joined by LF (what a copy puts on the clipboard).
QString SelectedEditorText(const QPlainTextEdit& editor);

// Replaces the selection (or inserts at the caret) with text, as a paste does: CR LF, a
// lone CR and a lone LF each end a line. One edit; the caret ends after the inserted text.
void InsertEditorText(QPlainTextEdit& editor, const QString& text);

// Returns the length of the longest line the editor would hold where InsertEditorText puts
// text: the text's own lines, the first and last joined to what stands before and after the
// selection in its lines.
qsizetype LongestLineAfterInsert(const QPlainTextEdit& editor, QStringView text);

}  // namespace quenfold
