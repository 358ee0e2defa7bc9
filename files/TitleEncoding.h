#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quenfold {

// The character encoding of a title file: by default the system's local 8-bit encoding
// (UTF-8 on Linux), or one chosen by name among the converters Qt offers.
class TitleEncoding {
public:
    // The system's local 8-bit encoding, as Qt reports it.
    TitleEncoding() = default;

    // Returns the encoding Qt knows by name (case-insensitive; "UTF-8", "GB18030", "GBK",
    // "Big5", "Shift_JIS", "windows-1252", "ISO-8859-1", ...), or nothing when Qt has no
    // such converter or the encoding does not store CR, LF and '?' as those single bytes
    // (UTF-16, UTF-32): title files are split into lines at those bytes.
    static std::optional<TitleEncoding> FromName(const QString& name);

    // Returns "system" for the system's encoding, else Qt's name of the encoding.
    QString Name() const;

    // Returns a decoder that converts each call's bytes on their own (a cut-off
    // multi-byte sequence at the end is substituted) and keeps a byte-order mark as U+FEFF.
    // Held by pointer: Qt's ICU-based converters stop reporting errors once moved.
    std::unique_ptr<QStringDecoder> NewDecoder() const;

    // Returns an encoder that converts each call's text on its own; held by pointer as above.
    std::unique_ptr<QStringEncoder> NewEncoder() const;

    // Returns whether Qt converts this encoding itself rather than through ICU; ICU's
    // converters need the workarounds described where they are used.
    bool IsBuiltIn() const { return !icuName_.has_value(); }

private:
    explicit TitleEncoding(QStringConverter::Encoding builtIn) : builtIn_(builtIn) {}
    explicit TitleEncoding(QByteArray icuName) : icuName_(std::move(icuName)) {}

    QStringConverter::Encoding builtIn_ = QStringConverter::System;
    std::optional<QByteArray> icuName_;
};

}  // namespace quenfold
