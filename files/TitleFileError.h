#pragma once

#include <stdexcept>

#include <QIODevice>
#include <QString>

namespace quenfold {

// A title file could not be opened, read or written. what() is UTF-8 and names the file
// and the system's reason, e.g. "Cannot open 'x.txt': Permission denied".
class TitleFileError : public std::runtime_error {
public:
    explicit TitleFileError(const QString& message);
};

// Returns "<action> '<path in native form>': <reason>", the message of a file failure.
QString FileFailureMessage(const QString& action, const QString& path, const QString& reason);

// Returns the file name of a device that is a named file, else `otherwise` (for example
// "input" for standard input).
QString DeviceName(const QIODevice& device, const QString& otherwise);

// Returns the system's text for an errno value, e.g. "Permission denied" for EACCES.
QString SystemReason(int errorNumber);

}  // namespace quenfold
