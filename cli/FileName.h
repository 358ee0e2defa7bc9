#pragma once

#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "files/TitleFileError.h"

namespace quenfold::cli {

// Returns the file name of a path given on the command line, decoded as the system decodes
// file names.
inline QString FileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Returns the system's text for an errno value.
inline std::string Reason(int errorNumber) { return SystemReason(errorNumber).toStdString(); }

}  // namespace quenfold::cli
