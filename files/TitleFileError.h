#pragma once

#include <stdexcept>

#include <QIODevice>
#include <QString>

namespace quenfold {

// What was being done to a title file when it failed.
enum class FileAction { Open, Read, Write };

// A title file could not be opened, read or written. Carries what was done, the file and the
// system's reason as values; what() is the UTF-8 sentence made of them, e.g.
// "Cannot open 'x.txt': Permission denied".
class TitleFileError : public std::runtime_error {
public:
    // `path` is the file's path, or empty for a device that is no named file (standard
    // input or output); what() then names it `unnamed` ("input", "output").
    TitleFileError(FileAction action, const QString& path, const QString& reason,
                   const QString& unnamed = QStringLiteral("file"));

    // Returns what was being done.
    FileAction action() const { return action_; }

    // Returns the path of the file, or empty for a device that is no named file.
    const QString& path() const { return path_; }

    // Returns the system's reason, e.g. "Permission denied".
    const QString& reason() const { return reason_; }

private:
    FileAction action_;
    QString path_;
    QString reason_;
};

// Returns "Cannot open", "Cannot read" or "Cannot write".
QString FileActionText(FileAction action);

// Returns the file name of a device that is a named file, else the empty string.
QString DeviceName(const QIODevice& device);

// Returns the system's text for an errno value, e.g. "Permission denied" for EACCES.
QString SystemReason(int errorNumber);

}  // namespace quenfold
