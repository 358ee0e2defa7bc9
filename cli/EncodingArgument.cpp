/*
 * Maps the --encoding argument to a TitleEncoding; when that fails, it tells a name Qt knows but
 * title files cannot use apart from a name nothing knows.
 */
#include "cli/EncodingArgument.h"

#include <QStringConverter>
#include <QStringDecoder>

namespace quenfold::cli {

namespace {

const char* const kSuggestion = "try UTF-8, GB18030, GBK, Big5, Shift_JIS or ISO-8859-1";

// Returns whether Qt has a converter of that name, built in or through ICU.
bool IsKnownEncoding(const std::string& name) {
    // The built-in lookup is tried first; building a decoder also finds converters outside Qt's
    // built-in list.
    return QStringConverter::encodingForName(name.c_str()).has_value() || QStringDecoder(name.c_str()).isValid();
}

}  // namespace

std::variant<TitleEncoding, UsageError> EncodingFromArgument(const std::string& name) {
    // FromName alone decides which encodings are accepted; the Qt checks below only choose the
    // wording of the error.
    if (const auto encoding = TitleEncoding::FromName(QString::fromStdString(name))) return *encoding;
    if (IsKnownEncoding(name)) {
        return UsageError{"encoding '" + name +
                          "' is not supported for title files: their lines end at the single bytes CR and LF, "
                          "which it does not store as such; " +
                          kSuggestion};
    }
    return UsageError{"unknown encoding '" + name + "': " + kSuggestion};
}

}  // namespace quenfold::cli
