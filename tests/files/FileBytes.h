#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quenfold::test {

// Returns the bytes of the file at path, or "<unreadable>" when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns whether the file at path now holds exactly the bytes (created or truncated).
inline bool PutFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace quenfold::test
