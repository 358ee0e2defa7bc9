#pragma once

#include <QString>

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

// Replaces the editor's whole text with crlfText (CR LF, a lone CR and a lone LF each end
// a line) in one step: one change notification, the caret at position 0. Does nothing,
// and notifies nothing, when the editor already holds crlfText.
void ReplaceEditorText(QPlainTextEdit& editor, const QString& crlfText);

// Appends title as a line: at the end of an empty text or one that ends with CR LF, title
// + CR LF is inserted, else CR LF + title. The caret ends after the inserted text; one
// change notification. Title must hold no line break.
void AppendEditorLine(QPlainTextEdit& editor, const QString& title);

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
