#include "files/TitleFileWriter.h"

#include <cerrno>

#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

namespace quenfold {

namespace {

constexpr qsizetype kEncodeChunk = qsizetype{1} << 16;
constexpr char16_t kEndOfFileChar = u'\x1a';

// Encodes a text piece by piece with one encoder.
class ChunkEncoder {
public:
    explicit ChunkEncoder(const TitleEncoding& encoding) : encoding_(encoding), encoder_(encoding.NewEncoder()) {}

    // Returns the bytes of text, which must not end inside a surrogate pair.
    QByteArray Encode(QStringView text) {
        QByteArray bytes = encoder_->encode(text);
        if (!encoder_->hasError()) return bytes;
        encoder_ = encoding_.NewEncoder();  // the error flag stays set otherwise
        if (encoding_.IsBuiltIn()) return bytes;
        // ICU's converters may substitute the byte 0x1A, which would end the file for a
        // reader. Encoding the runs between U+001A characters on their own tells the two
        // apart: within a run every 0x1A is a substitute and becomes '?'.
        QByteArray fixed;
        fixed.reserve(bytes.size());
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf(QChar(kEndOfFileChar), start);
            if (end < 0) end = text.size();
            QByteArray run = encoding_.NewEncoder()->encode(text.mid(start, end - start));
            run.replace('\x1a', '?');
            fixed += run;
            if (end < text.size()) fixed += encoding_.NewEncoder()->encode(text.mid(end, 1));
            start = end + 1;
        }
        return fixed;
    }

private:
    const TitleEncoding& encoding_;
    std::unique_ptr<QStringEncoder> encoder_;
};

// Returns the length of the next piece of text from start: at most kEncodeChunk units,
// never ending between the two halves of a surrogate pair.
qsizetype NextChunkLength(QStringView text, qsizetype start) {
    qsizetype length = std::min(kEncodeChunk, text.size() - start);
    const qsizetype end = start + length;
    if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) --length;
    return length;
}

}  // namespace

QByteArray EncodeTitleText(QStringView text, const TitleEncoding& encoding) {
    ChunkEncoder encoder(encoding);
    QByteArray bytes;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype length = NextChunkLength(text, start);
        bytes += encoder.Encode(text.mid(start, length));
        start += length;
    }
    return bytes;
}

void WriteTitleText(QIODevice& device, QStringView text, const TitleEncoding& encoding) {
    ChunkEncoder encoder(encoding);
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype length = NextChunkLength(text, start);
        const QByteArray bytes = encoder.Encode(text.mid(start, length));
        errno = 0;
        if (device.write(bytes) != bytes.size()) {
            // A short write leaves Qt without a reason ("Unknown error"); errno still has it.
            const QString reason = errno != 0 ? SystemReason(errno) : device.errorString();
            throw TitleFileError(FileFailureMessage(QStringLiteral("Cannot write"), DeviceName(device, QStringLiteral("output")), reason));
        }
        start += length;
    }
}

void WriteTitleFile(const QString& path, QStringView text, const TitleEncoding& encoding) {
    const QString action = QStringLiteral("Cannot write");
    // Checked here so the message gives the system's reason; the temporary file would
    // otherwise replace a read-only file or fail with a message of its own.
    const QFileInfo info(path);
    if (info.isDir()) throw TitleFileError(FileFailureMessage(action, path, SystemReason(EISDIR)));
    if (info.exists() && !info.isWritable()) throw TitleFileError(FileFailureMessage(action, path, SystemReason(EACCES)));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw TitleFileError(FileFailureMessage(action, path, file.errorString()));
    WriteTitleText(file, text, encoding);  // on failure the destructor removes the temporary file
    if (!file.commit()) throw TitleFileError(FileFailureMessage(action, path, file.errorString()));
}

}  // namespace quenfold
