#pragma once

#include <functional>
#include <string>

#include <QString>

#include "files/TitleEncoding.h"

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

// Lets the user choose a file name for a report: the dialog lists the files the filter
// describes (*.extension) and all files, and "." + extension is appended unless the name
// ends with it (in any case). Asks before replacing an existing file, creates missing folders
// and writes the text makeText returns in the encoding, replacing an existing file only once
// all is written; reports success or the failure with its reason as ExportTitleFile does.
void ExportReportFile(const QString& filterDescription, const QString& extension, const TitleEncoding& encoding,
                      const std::function<std::u16string()>& makeText);

}  // namespace quenfold
