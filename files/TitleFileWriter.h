#pragma once

#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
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

// A title file being written. A regular file, or a new one, is staged: the text goes to a
// temporary file in the same folder that replaces the file only on Commit, so that a failure
// leaves an existing file as it was and no partial file behind; a replaced file keeps its
// permissions (not its owner). Any other existing file (a device, a FIFO) is written directly
// and never replaced; so is a regular file the user may write but not replace (no
// permission to create a file in its folder, or a sticky folder such as /tmp where neither
// the folder nor the file is the user's): that only way left truncates it first, so a
// failed write then leaves it partly written.
class TitleFileOutput {
public:
    // Prepares writing to the file at path, whose folder must exist: checks the target and,
    // when staged, creates the temporary file. Throws TitleFileError naming the file and the
    // system's reason.
    explicit TitleFileOutput(const QString& path);
    ~TitleFileOutput();
    TitleFileOutput(const TitleFileOutput&) = delete;
    TitleFileOutput& operator=(const TitleFileOutput&) = delete;

    // Returns whether the text goes directly into the file rather than through a staged copy.
    bool WritesInPlace() const { return staged_ == nullptr; }

    // Writes the bytes of text in encoding: into the temporary file, flushed and synced to
    // disk so that only the replacement is left for Commit, or directly into the file, which
    // is opened (a regular one truncated) only now. Call once. Throws TitleFileError.
    void Write(QStringView text, const TitleEncoding& encoding = {});

    // Puts the staged text in place of the file; nothing is left to do for a file written in
    // place. Precondition: Write succeeded. Throws TitleFileError. Without a commit the
    // destructor removes the temporary file.
    void Commit();

private:
    QString path_;
    std::unique_ptr<QSaveFile> staged_;
};

// Writes the bytes of text in encoding to the file at path, as TitleFileOutput does: a
// regular or new file is replaced only once everything is written. Throws TitleFileError
// naming the file and the system's reason.
void WriteTitleFile(const QString& path, QStringView text, const TitleEncoding& encoding = {});

}  // namespace quenfold
