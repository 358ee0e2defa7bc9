// Which encoding a title file is read in when none is given: UTF-8 for every valid UTF-8
// file, GB18030 for Chinese text in GB18030, and today's reading for everything else.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "FileBytes.h"
#include "QtPrinters.h"
#include "files/EncodingEvidence.h"
#include "files/TitleFileReader.h"

namespace quenfold {
namespace {

// Headlines as a Chinese desktop saves them: punctuation, digits, Latin, an empty line and
// an emoji (four bytes in GB18030).
const QString kChinese =
    QStringLiteral(u"国务院常务会议部署进一步稳定经济增长的措施\r\n专家解读：为什么今年夏天这么热？\r\n"
                   u"电影《流浪地球》票房突破40亿元 🎬\r\n\r\nBreaking: 上海地铁14号线全线开通运营\r\n"
                   u"國務院常務會議部署進一步穩定經濟增長的措施\r\n");

QByteArray Encoded(const QString& text, const char* encoding) {
    QStringEncoder encoder(encoding);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) ADD_FAILURE() << encoding << " cannot encode the fixture";
    return bytes;
}

// Hands out its bytes at most `step` at a time and cannot seek: standard input.
class SequentialDevice : public QIODevice {
public:
    SequentialDevice(QByteArray bytes, qint64 step) : bytes_(std::move(bytes)), step_(step) { open(ReadOnly); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min({maxSize, step_, qint64(bytes_.size()) - pos_});
        std::copy_n(bytes_.constData() + pos_, n, data);
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool isSequential() const override { return true; }

private:
    QByteArray bytes_;
    qint64 step_;
    qint64 pos_ = 0;
};

TitleList FromBuffer(const QByteArray& bytes, const std::optional<TitleEncoding>& encoding = std::nullopt) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadTitles(buffer, encoding);
}

TEST(TitleEncodingChoice, Gb18030FileReadsAsItsUtf8Twin) {
    const QByteArray utf8 = kChinese.toUtf8();
    const QByteArray gb = Encoded(kChinese, "GB18030");
    const TitleList expected = FromBuffer(utf8);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(FromBuffer(gb), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gb.txt"));
    ASSERT_TRUE(test::PutFile(path, gb));
    EXPECT_EQ(ReadTitleFile(path), expected);
    EXPECT_EQ(ReadTitleFileText(path), kChinese);
    // Standard input: judged on what it holds first, which is then read as usual.
    for (const qint64 step : {1, 5, 4096}) {
        SequentialDevice input(gb, step);
        EXPECT_EQ(ReadTitles(input), expected) << step << " bytes per read";
    }
    // A forced encoding is used as given.
    EXPECT_NE(FromBuffer(gb, TitleEncoding()), expected);
}

TEST(TitleEncodingChoice, LongGb18030FileAcrossReadPieces) {
    // Several MiB with an odd number of ASCII bytes per line, so characters straddle the
    // 1 MiB pieces; the choice looks at the whole file, and puts it back where it stood.
    QString text = QStringLiteral("ab\r\n");
    while (text.size() < 1'500'000) text += kChinese + QStringLiteral("x\r\n");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    ASSERT_TRUE(test::PutFile(path, Encoded(text, "GB18030")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(2));
    EXPECT_EQ(ChooseTitleEncoding(file).Name(), QStringLiteral("GB18030"));
    EXPECT_EQ(file.pos(), 2);
    EXPECT_EQ(ReadTitleFileText(path), text);

    // One byte that is not GB18030 near the end: the file reads as it did before.
    QByteArray broken = Encoded(text, "GB18030");
    broken[broken.size() - 5] = '\xff';
    ASSERT_TRUE(test::PutFile(path, broken));
    EXPECT_EQ(ReadTitleFile(path), ReadTitleFile(path, TitleEncoding()));
}

TEST(TitleEncodingChoice, OtherFilesReadAsBefore) {
    const QString korean = QStringLiteral(
        u"정부는 오늘 경제 성장을 위한 새로운 정책을 발표했다\r\n주식 시장이 오늘 큰 폭으로 상승했다\r\n");
    const QString japanese = QStringLiteral(u"政府は本日、経済成長のための新しい政策を発表しました\r\n");
    const QString traditional =
        QStringLiteral(u"國務院常務會議部署進一步穩定經濟增長的措施\r\n外交部發言人答記者問\r\n");
    QByteArray strayByte = kChinese.toUtf8();
    strayByte.insert(10, '\xb1');
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Latin-1", QByteArray("caf\xe9 au lait\r\n")},
        // Valid GB18030, but it would give rare characters: 遝, 鲞, 黮.
        {"windows-1252 that is valid GB18030", QByteArray("Stra\xdf"
                                                          "e, Gr\xf6\xdf"
                                                          "e, M\xfcller\r\nS\xe3o\r\n")},
        {"UTF-8 Chinese with a stray byte", strayByte},
        {"UTF-8 Chinese cut short", kChinese.toUtf8().chopped(3)},
        {"Korean in EUC-KR", Encoded(korean, "EUC-KR")},
        {"Japanese in Shift_JIS", Encoded(japanese, "Shift_JIS")},
        {"Japanese in EUC-JP", Encoded(japanese, "EUC-JP")},
        {"Traditional Chinese in Big5", Encoded(traditional, "Big5")},
        {"GB18030 with a Latin-1 line", Encoded(kChinese, "GB18030") + "caf\xe9 au lait\r\n"},
        {"too little to tell", Encoded(QStringLiteral(u"中国"), "GB18030")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromBuffer(c.bytes), FromBuffer(c.bytes, TitleEncoding())) << c.name;
        SequentialDevice input(c.bytes, 3);
        EXPECT_EQ(ReadTitles(input), FromBuffer(c.bytes, TitleEncoding())) << c.name << " as standard input";
    }
    // Valid UTF-8 stays UTF-8 however it would read in GB18030.
    const QByteArray utf8 = kChinese.toUtf8();
    QBuffer buffer;
    buffer.setData(utf8);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(ChooseTitleEncoding(buffer).Name(), QStringLiteral("system"));
}

TEST(TitleEncodingChoice, Utf8ValidityAgreesWithQtsDecoder) {
    // Random bytes near UTF-8 (leads, continuations, the bytes at the edges of the valid
    // ranges), given in random pieces.
    const unsigned char units[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::mt19937 rng(3);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int length = static_cast<int>(rng() % 9);
        for (int k = 0; k < length; ++k) bytes += static_cast<char>(units[rng() % std::size(units)]);
        Utf8Validity validity;
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype piece = 1 + static_cast<qsizetype>(rng() % 3);
            validity.Add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
            at += piece;
        }
        validity.Finish();
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        ASSERT_EQ(validity.Valid(), !decoder.hasError()) << bytes.toHex(' ').toStdString();
    }
}

}  // namespace
}  // namespace quenfold

namespace quenfold {
namespace {

TEST(TitleEncodingChoice, LineTooLongIsNamedByItsNumberInTheFileAsRead) {
    // The first line is read as UTF-8 before the second shows the file is GB18030 and it is
    // read again: the line counted is still the third.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gb.txt"));
    ASSERT_TRUE(test::PutFile(path, Encoded(QStringLiteral(u"ok\r\n北京欢迎你\r\n今天天气很好啊\r\n"), "GB18030")));
    EXPECT_EQ(ReadTitleFileText(path, std::nullopt, 7), QStringLiteral(u"ok\r\n北京欢迎你\r\n今天天气很好啊\r\n"));
    try {
        ReadTitleFileText(path, std::nullopt, 6);
        FAIL() << "no error for a line of 7 characters";
    } catch (const TitleLineTooLong& e) {
        EXPECT_EQ(e.line, 3u);
        EXPECT_EQ(e.length, 7);
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot read '" + path + "': line 3 is 7 characters long");
    }
}

}  // namespace
}  // namespace quenfold
