#include "files/TitleFileReader.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include "files/EncodingEvidence.h"
#include "files/TitleQString.h"

namespace quenfold {

namespace {

constexpr char kLF = '\n';
constexpr char kCR = '\r';
constexpr char kEndOfFile = '\x1a';
constexpr qint64 kReadChunk = qint64{1} << 20;

// How much of a sequential device ChooseTitleEncoding looks at.
constexpr qint64 kSniffBytes = kReadChunk;

bool IsSpecial(char byte) { return byte == kLF || byte == kCR || byte == kEndOfFile; }

[[noreturn]] void ThrowReadFailure(const QIODevice& device) {
    throw TitleFileError(FileAction::Read, DeviceName(device), device.errorString(), QStringLiteral("input"));
}

TitleEncoding Gb18030() {
    const auto gb18030 = TitleEncoding::FromName(QStringLiteral("GB18030"));
    return gb18030 ? *gb18030 : TitleEncoding();
}

// Reads device from where it stands up to its end or its first 0x1A (or at most `limit`
// bytes) and hands the bytes to `take`, piece by piece, until it returns false. Returns
// whether the end of the file was reached.
template <class Take>
bool ReadFileBytes(QIODevice& device, qint64 limit, Take&& take) {
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    while (limit > 0) {
        const qint64 got = device.read(chunk.data(), std::min<qint64>(chunk.size(), limit));
        if (got < 0) ThrowReadFailure(device);
        if (got == 0) {
            if (device.isSequential() && device.waitForReadyRead(-1)) continue;
            return true;
        }
        limit -= got;
        const QByteArrayView bytes(chunk.constData(), got);
        const qsizetype endOfFile = bytes.indexOf(kEndOfFile);
        if (endOfFile >= 0) {
            take(bytes.first(endOfFile));
            return true;
        }
        if (!take(bytes)) return false;
    }
    return false;
}

// Gathers the evidence on the bytes from the device's position and puts it back there.
template <class Evidence>
void GatherFromRandomAccess(QIODevice& device, Evidence& evidence) {
    const qint64 start = device.pos();
    const bool ended = ReadFileBytes(device, std::numeric_limits<qint64>::max(), [&](QByteArrayView bytes) {
        evidence.Add(bytes);
        return evidence.Valid();
    });
    if (ended) evidence.Finish();
    if (!device.seek(start)) ThrowReadFailure(device);
}

// Thrown by a LineDecoder told to stop at the first line it cannot decode.
struct UndecodableLine {};

// Decodes the bytes of one line at a time into a reused buffer.
class LineDecoder {
public:
    LineDecoder(const TitleEncoding& encoding, const TitleLineSink& sink, std::vector<std::size_t>* undecodableLines,
                bool stopAtUndecodable)
        : encoding_(encoding),
          decoder_(encoding.NewDecoder()),
          sink_(sink),
          undecodableLines_(undecodableLines),
          stopAtUndecodable_(stopAtUndecodable) {}

    void Emit(QByteArrayView bytes) {
        ++lineNumber_;
        if (!encoding_.IsBuiltIn()) {
            // ICU's converters drop a cut-off sequence at the end of the input instead of
            // substituting it; an LF after it makes them substitute it, and is removed again.
            scratch_ = bytes.toByteArray();
            scratch_.push_back(kLF);
            bytes = scratch_;
        }
        const qsizetype room = decoder_->requiredSpace(bytes.size());
        if (buffer_.size() < room) buffer_.resize(room);
        QChar* end = decoder_->appendToBuffer(buffer_.data(), bytes);
        qsizetype length = end - buffer_.data();
        if (!encoding_.IsBuiltIn() && length > 0 && buffer_[length - 1] == QLatin1Char(kLF)) --length;
        if (decoder_->hasError()) {
            if (stopAtUndecodable_) throw UndecodableLine{};
            if (undecodableLines_) undecodableLines_->push_back(lineNumber_);
            decoder_ = encoding_.NewDecoder();  // the error flag stays set otherwise
        }
        sink_(QStringView(buffer_.data(), length));
    }

private:
    const TitleEncoding& encoding_;
    std::unique_ptr<QStringDecoder> decoder_;
    const TitleLineSink& sink_;
    std::vector<std::size_t>* undecodableLines_;
    bool stopAtUndecodable_;
    std::size_t lineNumber_ = 0;
    QByteArray scratch_;
    QList<QChar> buffer_;
};

}  // namespace

TitleEncoding ChooseTitleEncoding(QIODevice& device) {
    Utf8Validity utf8;
    ChineseGb18030Evidence chinese;
    if (device.isSequential()) {
        // The bytes looked at stay in the device's buffer, to be read again.
        device.startTransaction();
        try {
            const bool ended = ReadFileBytes(device, kSniffBytes, [&](QByteArrayView bytes) {
                utf8.Add(bytes);
                chinese.Add(bytes);
                return true;
            });
            if (ended) {
                utf8.Finish();
                chinese.Finish();
            }
        } catch (...) {
            device.rollbackTransaction();
            throw;
        }
        device.rollbackTransaction();
    } else {
        // The Chinese text evidence only for bytes that are not UTF-8.
        GatherFromRandomAccess(device, utf8);
        if (!utf8.Valid()) GatherFromRandomAccess(device, chinese);
    }
    return !utf8.Valid() && chinese.CommonChinese() ? Gb18030() : TitleEncoding();
}

namespace {

// Reads the lines of device as ReadTitleLines does; with stopAtUndecodable, stops before the
// first line the encoding cannot decode (it does not reach the sink) and returns false.
bool ReadLines(QIODevice& device, const TitleLineSink& sink, const TitleEncoding& encoding,
               std::vector<std::size_t>* undecodableLines, bool stopAtUndecodable) {
    try {
        LineDecoder decoder(encoding, sink, undecodableLines, stopAtUndecodable);
        QByteArray chunk(kReadChunk, Qt::Uninitialized);
        // Bytes of the current line that were not decoded straight from the chunk: the line
        // runs over a chunk boundary or a dropped CR cut it into pieces.
        QByteArray pending;
        bool lineStarted = false;  // a byte of the current line, even a dropped CR, was seen
        bool endOfFile = false;
        while (!endOfFile) {
            const qint64 got = device.read(chunk.data(), chunk.size());
            if (got < 0) ThrowReadFailure(device);
            if (got == 0) {
                if (device.isSequential() && device.waitForReadyRead(-1)) continue;
                break;
            }
            const char* data = chunk.constData();
            const char* const stop = data + got;
            const char* pos = data;
            while (pos < stop) {
                const char* special = std::find_if(pos, stop, IsSpecial);
                const QByteArrayView segment(pos, special - pos);
                if (special == stop) {
                    pending.append(segment);
                    lineStarted = true;
                    break;
                }
                if (*special == kLF) {
                    if (pending.isEmpty()) {
                        decoder.Emit(segment);
                    } else {
                        pending.append(segment);
                        decoder.Emit(pending);
                        pending.clear();
                    }
                    lineStarted = false;
                    pos = special + 1;
                } else if (*special == kCR) {
                    if (pending.isEmpty() && special + 1 < stop && special[1] == kLF) {
                        decoder.Emit(segment);
                        lineStarted = false;
                        pos = special + 2;
                    } else {
                        pending.append(segment);  // the CR itself is dropped
                        lineStarted = true;
                        pos = special + 1;
                    }
                } else {
                    pending.append(segment);
                    lineStarted = lineStarted || !segment.isEmpty();
                    endOfFile = true;
                    break;
                }
            }
        }
        if (lineStarted) decoder.Emit(pending);
    } catch (const UndecodableLine&) {
        return false;
    }
    return true;
}

// Reads the lines of device into the sink with the encoding given or, without one, with the
// encoding chosen from its bytes, and returns the encoding used. A random-access device is
// read in the system's encoding first, which nearly every file is in, so that its check
// costs nothing more: only at a line that this encoding cannot decode are the bytes judged
// (the whole file, ChineseGb18030Evidence), `restart` called to drop what the sink took, and
// the file read again from where it started.
TitleEncoding ReadChoosingEncoding(QIODevice& device, const TitleLineSink& sink, const std::function<void()>& restart,
                                   const std::optional<TitleEncoding>& encoding,
                                   std::vector<std::size_t>* undecodableLines) {
    if (encoding || device.isSequential()) {
        const TitleEncoding used = encoding ? *encoding : ChooseTitleEncoding(device);
        ReadLines(device, sink, used, undecodableLines, false);
        return used;
    }
    const qint64 start = device.pos();
    if (ReadLines(device, sink, TitleEncoding(), nullptr, true)) return TitleEncoding();
    restart();
    if (!device.seek(start)) ThrowReadFailure(device);
    ChineseGb18030Evidence chinese;
    GatherFromRandomAccess(device, chinese);
    const TitleEncoding used = chinese.CommonChinese() ? Gb18030() : TitleEncoding();
    ReadLines(device, sink, used, undecodableLines, false);
    return used;
}

}  // namespace

void ReadTitleLines(QIODevice& device, const TitleLineSink& sink, const TitleEncoding& encoding,
                    std::vector<std::size_t>* undecodableLines) {
    ReadLines(device, sink, encoding, undecodableLines, false);
}

TitleList ReadTitles(QIODevice& device, const std::optional<TitleEncoding>& encoding,
                     std::vector<std::size_t>* undecodableLines, TitleEncoding* used) {
    TitleList titles;
    const TitleEncoding chosen = ReadChoosingEncoding(
        device, [&titles](QStringView title) { titles.push_back(TitleFromQString(title)); },
        [&titles] { titles = TitleList(); }, encoding, undecodableLines);
    if (used) *used = chosen;
    return titles;
}

namespace {

void OpenForReading(QFile& file) {
    // Qt's own message for a folder is less plain than the system's.
    if (QFileInfo(file.fileName()).isDir()) {
        throw TitleFileError(FileAction::Open, file.fileName(), SystemReason(EISDIR));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw TitleFileError(FileAction::Open, file.fileName(), file.errorString());
    }
}

}  // namespace

TitleList ReadTitleFile(const QString& path, const std::optional<TitleEncoding>& encoding,
                        std::vector<std::size_t>* undecodableLines) {
    QFile file(path);
    OpenForReading(file);
    return ReadTitles(file, encoding, undecodableLines);
}

TitleLineTooLong::TitleLineTooLong(const QString& path, std::size_t line, qsizetype length)
    : TitleFileError(FileAction::Read, path, QStringLiteral("line %1 is %2 characters long").arg(line).arg(length)),
      line(line),
      length(length) {}

QString ReadTitleFileText(const QString& path, const std::optional<TitleEncoding>& encoding, qsizetype maxLineLength) {
    QFile file(path);
    OpenForReading(file);
    QString text;
    std::size_t line = 0;
    ReadChoosingEncoding(
        file,
        [&](QStringView title) {
            ++line;
            if (title.size() > maxLineLength) throw TitleLineTooLong(path, line, title.size());
            text.append(title);
            text.append(u"\r\n");
        },
        [&] {
            text = QString();
            line = 0;
        },
        encoding, nullptr);
    return text;
}

}  // namespace quenfold
