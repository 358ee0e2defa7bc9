#pragma once

#include <ostream>

#include <QByteArray>
#include <QString>

// Lets GoogleTest show Qt strings as text and byte arrays as hex in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << "hex " << bytes.toHex(' ').toStdString(); }
