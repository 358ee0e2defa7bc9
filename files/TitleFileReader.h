#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <QIODevice>
#include <QString>
#include <QStringView>

#include "files/TitleEncoding.h"
#include "files/TitleFileError.h"
#include "similarity/Title.h"

// Reading title files. A line ends at LF or CR LF; any other CR is dropped; the byte 0x1A
// ends the file; the last line needs no terminator and a final terminator adds no empty
// line; no byte-order mark is recognised. Each line's bytes are decoded in one conversion
// and undecodable bytes are substituted. Reading streams: memory beyond the result stays
// within the read buffer and the longest line.
//
// Where no encoding is given, it is chosen from the bytes, as ChooseTitleEncoding says.

namespace quenfold {

// Receives one title; the view is valid only during the call.
using TitleLineSink = std::function<void(QStringView title)>;

// Returns the encoding to read the title file on device (open for reading) in, judged on the
// bytes from its position to the end of the file (its end, or its first 0x1A): the system's
// encoding (UTF-8) for valid UTF-8; GB18030 for bytes that are not valid UTF-8 but are valid
// GB18030 and common Chinese text (ChineseGb18030Evidence::CommonChinese); else the system's
// encoding. A random-access device is read through and put back where it stood; a
// sequential one is judged on its first MiB, which stays in the device to be read. The
// reading functions below choose the same, a random-access device's in their one reading
// pass unless a line is not UTF-8. Throws TitleFileError when a read fails.
TitleEncoding ChooseTitleEncoding(QIODevice& device);

// Calls sink with each title read from device (open for reading) up to its end, in order.
// Appends to undecodableLines, when given, the 1-based number of each line that held bytes
// the encoding cannot decode. Throws TitleFileError when a read fails.
void ReadTitleLines(QIODevice& device, const TitleLineSink& sink, const TitleEncoding& encoding = {},
                    std::vector<std::size_t>* undecodableLines = nullptr);

// Returns the titles read from device (open for reading); the encoding is chosen from the
// bytes when none is given, and stored in *used when given. Otherwise as ReadTitleLines.
TitleList ReadTitles(QIODevice& device, const std::optional<TitleEncoding>& encoding = std::nullopt,
                     std::vector<std::size_t>* undecodableLines = nullptr, TitleEncoding* used = nullptr);

// Returns the titles of the file at path. Throws TitleFileError naming the file and the
// system's reason when it cannot be opened or read.
TitleList ReadTitleFile(const QString& path, const std::optional<TitleEncoding>& encoding = std::nullopt,
                        std::vector<std::size_t>* undecodableLines = nullptr);

// A line of a title file is longer than the reader was told to accept.
class TitleLineTooLong : public TitleFileError {
public:
    TitleLineTooLong(const QString& path, std::size_t line, qsizetype length);

    std::size_t line;  // 1-based
    qsizetype length;  // in UTF-16 code units
};

// Returns the editor text of the file at path: every title followed by CR LF, the last one
// included; no titles give the empty text. Built without an intermediate title list.
// Throws TitleLineTooLong at the first title longer than maxLineLength code units, and
// TitleFileError as ReadTitleFile does.
QString ReadTitleFileText(const QString& path, const std::optional<TitleEncoding>& encoding = std::nullopt,
                          qsizetype maxLineLength = std::numeric_limits<qsizetype>::max());

}  // namespace quenfold
