#include "ui/SongFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace quenfold {

namespace {

const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

}  // namespace

QString MapSongFontFamilies() {
    // Song (Ming) faces first, then common CJK faces of Debian.
    static const QStringList preferred = {QStringLiteral("AR PL UMing CN"),     QStringLiteral("AR PL UMing TW"),
                                          QStringLiteral("AR PL SungtiL GB"),   QStringLiteral("Noto Serif CJK SC"),
                                          QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("WenQuanYi Zen Hei"),
                                          QStringLiteral("Droid Sans Fallback")};
    const QStringList installed = QFontDatabase::families();
    QStringList substitutes;
    for (const QString& family : preferred)
        if (installed.contains(family)) substitutes << family;
    if (substitutes.isEmpty()) {
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        if (!chinese.isEmpty()) substitutes << chinese.front();
    }
    if (substitutes.isEmpty()) return {};
    // Emoji, which headlines often carry and no CJK face has, come in colour when the
    // emoji face is installed, before any monochrome face the system would fall back to.
    if (installed.contains(kEmojiFamily)) substitutes << kEmojiFamily;
    QFont::insertSubstitutions(QStringLiteral("宋体"), substitutes);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), substitutes);
    return substitutes.front();
}

QFont SongFont(int pixelSize) {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace quenfold
