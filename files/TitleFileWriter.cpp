#include "files/TitleFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QFile>
#include <QFileInfo>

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
            throw TitleFileError(FileAction::Write, DeviceName(device), reason, QStringLiteral("output"));
        }
        start += length;
    }
}

namespace {

TitleFileError WriteError(const QString& path, const QString& reason) {
    return TitleFileError(FileAction::Write, path, reason);
}

// Returns what the system says of path (following symbolic links), or nothing when it
// cannot say (no such file, a name too long, ...).
std::optional<struct stat> StatusOf(const QByteArray& path) {
    struct stat status {};
    if (::stat(path.constData(), &status) != 0) return std::nullopt;
    return status;
}

// Returns whether the existing regular file at path cannot be replaced by another one for
// lack of permission, so that it can only be written in place: the user may not create files
// in its folder, or the folder is sticky (as /tmp) and neither it nor the file is the user's.
bool CannotBeReplaced(const QString& path, const struct stat& file) {
    // The file a symbolic link leads to is the one replaced, in its own folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).canonicalPath());
    if (::access(folder.constData(), W_OK | X_OK) != 0) return errno == EACCES || errno == EPERM;
    const std::optional<struct stat> status = StatusOf(folder);
    const uid_t user = ::geteuid();
    return status && (status->st_mode & S_ISVTX) != 0 && user != 0 && status->st_uid != user && file.st_uid != user;
}

}  // namespace

TitleFileOutput::TitleFileOutput(const QString& path) : path_(path) {
    const QByteArray name = QFile::encodeName(path);
    const std::optional<struct stat> status = StatusOf(name);
    if (status && S_ISDIR(status->st_mode)) throw WriteError(path, SystemReason(EISDIR));
    // Checked here so the message gives the system's reason; the temporary file would
    // otherwise replace a read-only file or fail with a message of its own.
    if (status && ::access(name.constData(), W_OK) != 0) throw WriteError(path, SystemReason(errno));
    // A device or a FIFO is written as it is: a file put in its place would take its name
    // and the data would never reach it. A file the user may write but not replace is
    // written in place, the only way left.
    if (status && (!S_ISREG(status->st_mode) || CannotBeReplaced(path, *status))) return;

    staged_ = std::make_unique<QSaveFile>(path);
    if (!staged_->open(QIODevice::WriteOnly)) throw WriteError(path, staged_->errorString());
}

TitleFileOutput::~TitleFileOutput() = default;

void TitleFileOutput::Write(QStringView text, const TitleEncoding& encoding) {
    if (staged_) {
        WriteTitleText(*staged_, text, encoding);
        errno = 0;
        if (!staged_->flush()) throw WriteError(path_, errno != 0 ? SystemReason(errno) : staged_->errorString());
        if (::fsync(staged_->handle()) != 0) throw WriteError(path_, SystemReason(errno));
        return;
    }
    // Opened without creating: a file that has gone meanwhile is not made anew, and the system
    // lets others' files and FIFOs in sticky folders be opened only so.
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        throw WriteError(path_, file.errorString());
    }
    WriteTitleText(file, text, encoding);
    file.close();
}

void TitleFileOutput::Commit() {
    if (staged_ && !staged_->commit()) throw WriteError(path_, staged_->errorString());
}

void WriteTitleFile(const QString& path, QStringView text, const TitleEncoding& encoding) {
    TitleFileOutput output(path);
    output.Write(text, encoding);
    output.Commit();
}

}  // namespace quenfold
