#pragma once

class QPlainTextEdit;

namespace quenfold {

// Lets the user choose a text file and replaces the editor's whole text with its titles,
// each followed by CR LF, in one step once the whole file is read. Shows
// "文件不存在，请重新选择！" when the chosen name is not an existing file, and a box naming
// the file, the line and the limit when a line is longer than kEditorLineLimit; the editor
// stays as it was. Throws TitleFileError, leaving the editor as it was, when the file cannot
// be opened or read.
void ImportTitleFile(QPlainTextEdit& editor);

// Lets the user choose a file name (".txt" appended unless it ends in "txt"), asks before
// replacing an existing file, creates missing folders and writes the editor's text to the
// file; reports success or the failure with its reason in a message box. A failed export
// leaves an existing file as it was.
void ExportTitleFile(QPlainTextEdit& editor);

}  // namespace quenfold
