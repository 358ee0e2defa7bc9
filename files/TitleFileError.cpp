#include "files/TitleFileError.h"

#include <system_error>

#include <QDir>
#include <QFileDevice>

namespace quenfold {

TitleFileError::TitleFileError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

QString FileFailureMessage(const QString& action, const QString& path, const QString& reason) {
    return QStringLiteral("%1 '%2': %3").arg(action, QDir::toNativeSeparators(path), reason);
}

QString DeviceName(const QIODevice& device, const QString& otherwise) {
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file != nullptr && !file->fileName().isEmpty()) return file->fileName();
    return otherwise;
}

QString SystemReason(int errorNumber) {
    return QString::fromStdString(std::generic_category().message(errorNumber));
}

}  // namespace quenfold
