/*
 * Builds the messages of title-file errors from three parts: the action text, the file's native
 * path or a fallback name, and the system's reason for an errno value.
 */
#include "files/TitleFileError.h"

#include <system_error>

#include <QDir>
#include <QFileDevice>

namespace quenfold {

namespace {

// Returns "<action> '<path in native form>': <reason>".
QString FileFailureMessage(const QString& action, const QString& path, const QString& reason) {
    return QStringLiteral("%1 '%2': %3").arg(action, QDir::toNativeSeparators(path), reason);
}

}  // namespace

// The message uses `unnamed` for an empty path, but path_ keeps the empty path so callers can tell
// unnamed devices apart.
TitleFileError::TitleFileError(FileAction action, const QString& path, const QString& reason, const QString& unnamed)
    : std::runtime_error(
          FileFailureMessage(FileActionText(action), path.isEmpty() ? unnamed : path, reason).toUtf8().toStdString()),
      action_(action),
      path_(path),
      reason_(reason) {}

QString FileActionText(FileAction action) {
    switch (action) {
        case FileAction::Open: return QStringLiteral("Cannot open");
        case FileAction::Read: return QStringLiteral("Cannot read");
        case FileAction::Write: break;
    }
    return QStringLiteral("Cannot write");
}

QString DeviceName(const QIODevice& device) {
    // qobject_cast yields null for a device that is not a QFileDevice, such as a buffer, and the
    // name is then empty.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file != nullptr ? file->fileName() : QString();
}

QString SystemReason(int errorNumber) { return QString::fromStdString(std::generic_category().message(errorNumber)); }

}  // namespace quenfold
