#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringView>

#include "files/TitleEncoding.h"
#include "files/TitleFileError.h"

// Writing title files: the editor text exactly as it stands (CR LF line breaks), encoded,
// with nothing added: no byte-order mark, no header, no final line break of its own.
// Characters the encoding cannot represent are substituted ('?' where the encoding has it,
// U+FFFD in UTF-8), never the byte 0x1A, which would end the file for a reader.

namespace quenfold {

// Returns the bytes of text in encoding.
QByteArray EncodeTitleText(QStringView text, const TitleEncoding& encoding = {});

// Writes the bytes of text in encoding to device (open for writing), in pieces, so no
// second copy of a large text is held. Throws TitleFileError when a write fails.
void WriteTitleText(QIODevice& device, QStringView text, const TitleEncoding& encoding = {});

// Writes the bytes of text in encoding to the file at path through a temporary file in
// the same folder that replaces the file only once everything is written: on failure an
// existing file stays as it was and no partial file is left. A replaced file keeps its
// permissions. The folder must exist. Throws TitleFileError naming the file and the
// system's reason.
void WriteTitleFile(const QString& path, QStringView text, const TitleEncoding& encoding = {});

}  // namespace quenfold
