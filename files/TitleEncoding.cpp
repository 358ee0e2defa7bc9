/*
 * Wraps a Qt string converter, given either as one of Qt's built-in encodings or as an ICU
 * converter name, and hands out fresh decoders and encoders for it. FromName accepts only
 * encodings that keep CR, LF and '?' as those single bytes in both directions.
 */
#include "files/TitleEncoding.h"

namespace quenfold {

namespace {

constexpr auto kFlags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Lines are split at the bytes CR and LF, which must mean those characters; '?' is the
// substitute the writer relies on.
bool KeepsLineBytes(const TitleEncoding& encoding) {
    const QString probe = QStringLiteral("\r\n?");
    const QByteArray bytes("\r\n?");
    const auto encoder = encoding.NewEncoder();
    const auto decoder = encoding.NewDecoder();
    const QByteArray encoded = encoder->encode(probe);
    const QString decoded = decoder->decode(bytes);
    // Both directions must match and report no error; UTF-16, for example, fails because it
    // encodes the three characters as six bytes.
    return encoded == bytes && decoded == probe && !encoder->hasError() && !decoder->hasError();
}

}  // namespace

std::optional<TitleEncoding> TitleEncoding::FromName(const QString& name) {
    const QByteArray latin = name.toLatin1();
    // A name that Latin-1 cannot hold exactly is refused before any lookup, as is an empty name.
    if (name.isEmpty() || QString::fromLatin1(latin) != name) return std::nullopt;
    std::optional<TitleEncoding> encoding;
    // Qt's built-in converters are tried first; only names they lack go to ICU.
    if (const auto builtIn = QStringConverter::encodingForName(latin.constData())) {
        encoding = TitleEncoding(*builtIn);
    } else if (QStringDecoder(latin.constData()).isValid()) {
        // Qt names ICU's converters by their canonical name.
        encoding = TitleEncoding(QByteArray(QStringDecoder(latin.constData()).name()));
    }
    if (!encoding || !KeepsLineBytes(*encoding)) return std::nullopt;
    return encoding;
}

QString TitleEncoding::Name() const {
    if (icuName_) return QString::fromLatin1(*icuName_);
    if (builtIn_ == QStringConverter::System) return QStringLiteral("system");
    return QString::fromLatin1(QStringConverter::nameForEncoding(builtIn_));
}

std::unique_ptr<QStringDecoder> TitleEncoding::NewDecoder() const {
    return icuName_ ? std::make_unique<QStringDecoder>(icuName_->constData(), kFlags)
                    : std::make_unique<QStringDecoder>(builtIn_, kFlags);
}

std::unique_ptr<QStringEncoder> TitleEncoding::NewEncoder() const {
    return icuName_ ? std::make_unique<QStringEncoder>(icuName_->constData(), kFlags)
                    : std::make_unique<QStringEncoder>(builtIn_, kFlags);
}

}  // namespace quenfold
