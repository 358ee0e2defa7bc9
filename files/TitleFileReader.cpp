#include "files/TitleFileReader.h"

#include <algorithm>
#include <cerrno>

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

namespace quenfold {

namespace {

constexpr char kLF = '\n';
constexpr char kCR = '\r';
constexpr char kEndOfFile = '\x1a';
constexpr qint64 kReadChunk = qint64{1} << 20;

bool IsSpecial(char byte) { return byte == kLF || byte == kCR || byte == kEndOfFile; }

// Decodes the bytes of one line at a time into a reused buffer.
class LineDecoder {
public:
    LineDecoder(const TitleEncoding& encoding, const TitleLineSink& sink, std::vector<std::size_t>* undecodableLines)
        : encoding_(encoding), decoder_(encoding.NewDecoder()), sink_(sink), undecodableLines_(undecodableLines) {}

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
    std::size_t lineNumber_ = 0;
    QByteArray scratch_;
    QList<QChar> buffer_;
};

}  // namespace

void ReadTitleLines(QIODevice& device, const TitleLineSink& sink, const TitleEncoding& encoding,
                    std::vector<std::size_t>* undecodableLines) {
    LineDecoder decoder(encoding, sink, undecodableLines);
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    // Bytes of the current line that were not decoded straight from the chunk: the line
    // runs over a chunk boundary or a dropped CR cut it into pieces.
    QByteArray pending;
    bool lineStarted = false;  // a byte of the current line, even a dropped CR, was seen
    bool endOfFile = false;
    while (!endOfFile) {
        const qint64 got = device.read(chunk.data(), chunk.size());
        if (got < 0) throw TitleFileError(FileAction::Read, DeviceName(device), device.errorString(), QStringLiteral("input"));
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
}

TitleList ReadTitles(QIODevice& device, const TitleEncoding& encoding, std::vector<std::size_t>* undecodableLines) {
    TitleList titles;
    ReadTitleLines(
        device,
        [&titles](QStringView title) {
            titles.emplace_back(reinterpret_cast<const char16_t*>(title.utf16()), static_cast<std::size_t>(title.size()));
        },
        encoding, undecodableLines);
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

TitleList ReadTitleFile(const QString& path, const TitleEncoding& encoding, std::vector<std::size_t>* undecodableLines) {
    QFile file(path);
    OpenForReading(file);
    return ReadTitles(file, encoding, undecodableLines);
}

QString ReadTitleFileText(const QString& path, const TitleEncoding& encoding) {
    QFile file(path);
    OpenForReading(file);
    QString text;
    ReadTitleLines(
        file,
        [&text](QStringView title) {
            text.append(title);
            text.append(u"\r\n");
        },
        encoding);
    return text;
}

}  // namespace quenfold
