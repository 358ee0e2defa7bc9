/*
 * Checks the title reader's line rules, named encodings, bad-byte reporting and error messages. A
 * single table of byte inputs and expected titles runs through a QBuffer in one read, and through
 * TrickleDevice at several small read sizes, so the results must hold wherever reads split the
 * bytes. FailingDevice and real paths check that failures throw TitleFileError carrying the
 * action, the path and the reason.
 */
#include "files/TitleFileReader.h"

#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace quenfold {
namespace {

// Hands out its bytes at most `step` at a time, so every line rule meets read boundaries.
class TrickleDevice : public QIODevice {
public:
    // Opens itself on construction, so ReadTitles can read it at once.
    TrickleDevice(QByteArray bytes, qint64 step) : bytes_(std::move(bytes)), step_(step) { open(ReadOnly); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Hands out at most step bytes per call and returns 0 once all bytes are out, which ends
        // the input.
        const qint64 n = std::min({maxSize, step_, qint64(bytes_.size()) - pos_});
        std::copy_n(bytes_.constData() + pos_, n, data);
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    // Sequential, so a reader cannot rely on a size or on seeking and must work read by read.
    bool isSequential() const override { return true; }

private:
    QByteArray bytes_;
    qint64 step_;
    qint64 pos_ = 0;
};

// A device whose reads fail.
class FailingDevice : public QIODevice {
public:
    FailingDevice() { open(ReadOnly); }

protected:
    // Every read fails with this error string, which the reader is expected to carry into its
    // error.
    qint64 readData(char*, qint64) override {
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

// One table row: name tags a failure, bytes are the raw file content, and titles are the lines
// expected from it.
struct ReadCase {
    const char* name;
    std::string bytes;
    TitleList titles;
};

// Built once and shared by both tests that run the table. The rows show the rules: LF or CR LF
// ends a line, a final break adds no line, a CR not followed by LF is dropped, 0x1A ends the
// input, and bad bytes become U+FFFD. A lone CR still makes one empty line, while an empty file
// makes none.
const std::vector<ReadCase>& ReadCases() {
    static const std::vector<ReadCase> cases = {
        {"empty file", "", {}},
        {"0x1A first",
         "\x1a"
         "abc\r\n",
         {}},
        {"no final break", "abc\r\nlast", {u"abc", u"last"}},
        {"final break adds no line", "abc\r\n", {u"abc"}},
        {"a CR LF CR LF", "a\r\n\r\n", {u"a", u""}},
        {"LF breaks", "a\nb\n", {u"a", u"b"}},
        {"CR LF breaks", "a\r\nb\r\n", {u"a", u"b"}},
        {"empty lines inside", "a\n\n\nb", {u"a", u"", u"", u"b"}},
        {"lone CR inside a line", "a\rb\r\n", {u"ab"}},
        {"CR CR LF ends once", "a\r\r\nb", {u"a", u"b"}},
        {"LF CR starts a line", "a\n\rb", {u"a", u"b"}},
        {"CR before the end", "a\r", {u"a"}},
        {"lone CR is a line", "\r", {u""}},
        {"line of a dropped CR before 0x1A", "a\n\r\x1a", {u"a", u""}},
        {"0x1A inside a line",
         "ab\x1a"
         "cd\nef\n",
         {u"ab"}},
        {"0x1A after a break",
         "a\nb\n\x1a"
         "c",
         {u"a", u"b"}},
        {"single CR LF", "\r\n", {u""}},
        {"Chinese", "\xe4\xb8\xad\xe6\x96\x87\r\n\xe6\xa0\x87\xe9\xa2\x98", {u"中文", u"标题"}},
        {"surrogate pair", "\xf0\x9f\x98\x80x", {u"\U0001F600x"}},
        {"UTF-8 BOM kept",
         "\xef\xbb\xbf"
         "a\r\n\xef\xbb\xbf"
         "b",
         {u"\ufeffa", u"\ufeffb"}},
        {"invalid byte substituted",
         "a\xff"
         "b\n",
         {u"a\ufffdb"}},
        {"cut-off character at line end", "\xe4\xb8\nx", {u"\ufffd\ufffd", u"x"}},
        {"cut-off character at 0x1A", "x\xe4\x1a", {u"x\ufffd"}},
        {"NUL kept", std::string("a\0b", 3), {std::u16string(u"a\0b", 3)}},
    };
    return cases;
}

// Copies by size, so embedded NUL bytes, as in the NUL kept row, are not cut off.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

TEST(TitleFileReader, ReadsByTheLineRules) {
    for (const ReadCase& c : ReadCases()) {
        // A QBuffer hands out all the bytes in one read, so this run has no inner read boundary.
        QBuffer buffer;
        buffer.setData(Bytes(c.bytes));
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadTitles(buffer), c.titles) << c.name;
    }
}

TEST(TitleFileReader, ReadBoundariesChangeNothing) {
    // Every boundary of a read falls once between a CR and its LF, inside a multi-byte
    // character and right before a 0x1A.
    for (qint64 step : {1, 2, 3, 5}) {
        for (const ReadCase& c : ReadCases()) {
            TrickleDevice device(Bytes(c.bytes), step);
            EXPECT_EQ(ReadTitles(device), c.titles) << c.name << ", " << step << " bytes per read";
        }
    }
}

TEST(TitleFileReader, LongLinesCrossTheReadBuffer) {
    // Three-byte characters over several megabytes: the 1 MiB read buffer cuts characters.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    QByteArray bytes;
    // 1,000,000 three-byte characters give a first line of 3,000,000 bytes. The lone CR after x is
    // dropped, so the second line is x followed by 2,000,000 a.
    for (int i = 0; i < 1'000'000; ++i) bytes += "\xe4\xb8\xad";
    bytes += "\r\nx\r";
    bytes += QByteArray(2'000'000, 'a');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const TitleList titles = ReadTitleFile(path);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], std::u16string(1'000'000, u'中'));
    EXPECT_EQ(titles[1], u"x" + std::u16string(2'000'000, u'a'));
}

TEST(TitleFileReader, ReportsLinesWithUndecodableBytes) {
    QBuffer buffer;
    buffer.setData(QByteArray("ok\n\xff\nok\r\na\xe4\n\xef\xbb\xbf\nlast\xc0"));
    buffer.open(QIODevice::ReadOnly);
    std::vector<std::size_t> lines;
    const TitleList titles = ReadTitles(buffer, {}, &lines);
    EXPECT_EQ(titles.size(), 6u);
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 4, 6}));
}

TEST(TitleFileReader, EditorTextJoinsTitlesWithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\nb\rc\n\n\xe4\xb8\xad");
    file.close();
    // Lines a, bc (the lone CR dropped), an empty line and the last character, each followed by CR
    // LF.
    EXPECT_EQ(ReadTitleFileText(path), QStringLiteral(u"a\r\nbc\r\n\r\n中\r\n"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\x1a"
               "abc");
    file.close();
    // No lines give an empty string, not a lone CR LF.
    EXPECT_EQ(ReadTitleFileText(path), QString());
}

TEST(TitleFileReader, NamedEncodings) {
    const auto gb = TitleEncoding::FromName(QStringLiteral("gb18030"));
    ASSERT_TRUE(gb.has_value());
    // A lower-case name is accepted and reported in canonical form.
    EXPECT_EQ(gb->Name(), QStringLiteral("GB18030"));
    QBuffer buffer;
    // 中文, then a cut-off two-byte character at the end of a line and of the file.
    buffer.setData(QByteArray("\xd6\xd0\xce\xc4\r\n\xd6\xd0\x81\n\x81"));
    buffer.open(QIODevice::ReadOnly);
    std::vector<std::size_t> lines;
    EXPECT_EQ(ReadTitles(buffer, *gb, &lines), (TitleList{u"中文", u"中\ufffd", u"\ufffd"}));
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 3}));

    const auto latin1 = TitleEncoding::FromName(QStringLiteral("ISO-8859-1"));
    ASSERT_TRUE(latin1.has_value());
    TrickleDevice device(QByteArray("\xe4\xb8\n"), 1);
    // With one byte per read, each byte becomes the code point of the same value, and the LF still
    // ends the line.
    EXPECT_EQ(ReadTitles(device, *latin1), (TitleList{u"\u00e4\u00b8"}));

    for (const char* name : {"UTF-8", "utf8", "GBK", "Big5", "Shift_JIS", "windows-1252"}) {
        EXPECT_TRUE(TitleEncoding::FromName(QString::fromLatin1(name)).has_value()) << name;
    }
    // Not usable: unknown, or not storing line breaks as single bytes.
    for (const char* name : {"", "no-such-encoding", "UTF-16LE", "UTF-16", "UTF-32BE"}) {
        EXPECT_FALSE(TitleEncoding::FromName(QString::fromLatin1(name)).has_value()) << name;
    }
    // A default-constructed TitleEncoding reports the name system.
    EXPECT_EQ(TitleEncoding().Name(), QStringLiteral("system"));
}

TEST(TitleFileReader, FailuresNameTheFileAndTheReason) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    try {
        ReadTitleFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const TitleFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot open '" + missing + "': No such file or directory");
        EXPECT_EQ(e.action(), FileAction::Open);
        EXPECT_EQ(e.path(), missing);
        EXPECT_EQ(e.reason(), "No such file or directory");
    }
    // Reading a folder as editor text throws too, not only through ReadTitleFile.
    EXPECT_THROW(ReadTitleFileText(dir.path()), TitleFileError);
    try {
        ReadTitleFile(dir.path());
        FAIL() << "no error for a folder";
    } catch (const TitleFileError& e) {
        // A folder is refused when it is opened, so the action in the message is open, not read.
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot open '" + dir.path() + "': Is a directory");
    }
    FailingDevice device;
    try {
        ReadTitles(device);
        FAIL() << "no error for a failing read";
    } catch (const TitleFileError& e) {
        EXPECT_STREQ(e.what(), "Cannot read 'input': Input/output error");
        // A device that is no named file has no path; only the sentence calls it "input".
        EXPECT_EQ(e.action(), FileAction::Read);
        EXPECT_EQ(e.path(), "");
        EXPECT_EQ(e.reason(), "Input/output error");
    }
}

TEST(TitleFileReader, UnreadableFileNamesTheReason) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // With owner write only, opening the empty file for reading is denied.
    ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
    try {
        ReadTitleFile(path);
        FAIL() << "no error for an unreadable file";
    } catch (const TitleFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot open '" + path + "': Permission denied");
    }
}

}  // namespace
}  // namespace quenfold
