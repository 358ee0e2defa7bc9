#include "FileBytes.h"
#include "files/TitleFileWriter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/TitleFileReader.h"
#include "similarity/Lines.h"

namespace quenfold {
namespace {

using test::FileBytes;
using test::PutFile;

// Returns the message of the TitleFileError that writing text to path throws.
QString WriteFailure(const QString& path, const QString& text) {
    try {
        WriteTitleFile(path, text);
    } catch (const TitleFileError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

TEST(TitleFileWriterTest, EncodesTheTextAsItStands) {
    EXPECT_EQ(EncodeTitleText(u""), QByteArray());
    EXPECT_EQ(EncodeTitleText(u"a\r\nb"), QByteArray("a\r\nb"));
    EXPECT_EQ(EncodeTitleText(u"中文\r\n\U0001F600\r\n"), QByteArray("\xe4\xb8\xad\xe6\x96\x87\r\n\xf0\x9f\x98\x80\r\n"));
    EXPECT_EQ(EncodeTitleText(u"\ufeffa"), QByteArray("\xef\xbb\xbf" "a"));
    // A lone surrogate cannot be stored in UTF-8 and is substituted.
    EXPECT_EQ(EncodeTitleText(QString(QChar(0xd800)) + u'x'), QByteArray("\xef\xbf\xbdx"));
}

TEST(TitleFileWriterTest, SurrogatePairsSurvivePieceBoundaries) {
    // Pairs at every offset so that some straddle the encoder's piece boundaries.
    QString text = QStringLiteral("x");
    while (text.size() < 300'000) text += QStringView(u"\U0001F600");
    QByteArray expected = "x";
    while (expected.size() < 1 + 4 * (text.size() - 1) / 2) expected += "\xf0\x9f\x98\x80";
    EXPECT_EQ(EncodeTitleText(text), expected);
}

TEST(TitleFileWriterTest, NamedEncodingsSubstituteWithQuestionMarks) {
    const auto cp1252 = TitleEncoding::FromName(QStringLiteral("windows-1252"));
    ASSERT_TRUE(cp1252.has_value());
    // The substitute is never 0x1A, which a reader would take for the end of the file;
    // a real U+001A is still written as itself.
    EXPECT_EQ(EncodeTitleText(u"a中b\x1a" "c\u00e9", *cp1252), QByteArray("a?b\x1a" "c\xe9"));
    const auto gb = TitleEncoding::FromName(QStringLiteral("GB18030"));
    ASSERT_TRUE(gb.has_value());
    EXPECT_EQ(EncodeTitleText(u"中文\r\n\U0001F600", *gb), QByteArray("\xd6\xd0\xce\xc4\r\n\x94\x39\xfc\x36"));
}

TEST(TitleFileWriterTest, RoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.txt"));
    const TitleList titles = {u"\ufeff第一", u"", u"Mixed 大小 Case", u"\U0001F600 emoji", u"a\tb", u"", u"last"};
    const std::u16string text = JoinLines(titles);
    WriteTitleFile(path, QStringView(text));
    EXPECT_EQ(ReadTitleFile(path), titles);
    EXPECT_EQ(ReadTitleFileText(path), QStringView(text));

    const auto gb = TitleEncoding::FromName(QStringLiteral("GB18030"));
    ASSERT_TRUE(gb.has_value());
    WriteTitleFile(path, QStringView(text), *gb);
    EXPECT_EQ(ReadTitleFile(path, *gb), titles);
}

TEST(TitleFileWriterTest, ReplacesWholeFilesAndKeepsTheirPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    WriteTitleFile(path, u"");
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);

    ASSERT_TRUE(PutFile(path, QByteArray(1000, 'x')));
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    WriteTitleFile(path, u"new\r\ntext");
    EXPECT_EQ(FileBytes(path), QByteArray("new\r\ntext"));
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), permissions);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.txt")});
}

TEST(TitleFileWriterTest, FailuresNameTheFileAndTheReasonAndLeaveNothing) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString regular = dir.filePath(QStringLiteral("regular"));
    ASSERT_TRUE(PutFile(regular, "keep"));
    const QString throughFile = regular + QStringLiteral("/sub/t.txt");
    const QString tooLong = dir.filePath(QString(300, u'a') + QStringLiteral(".txt"));

    EXPECT_EQ(WriteFailure(folder, QStringLiteral("x")), "Cannot write '" + folder + "': Is a directory");
    EXPECT_EQ(WriteFailure(throughFile, QStringLiteral("x")), "Cannot write '" + throughFile + "': Not a directory");
    EXPECT_EQ(WriteFailure(tooLong, QStringLiteral("x")), "Cannot write '" + tooLong + "': File name too long");
    EXPECT_EQ(FileBytes(regular), QByteArray("keep"));
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("folder.txt"), QStringLiteral("regular")}));
}

TEST(TitleFileWriterTest, FailedOverwriteLeavesTheOldFile) {
    // A file size limit makes the write fail midway, for root too.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    ASSERT_TRUE(PutFile(path, "old content\r\n"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString message = WriteFailure(path, QString(1'000'000, u'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "Cannot write '" + path + "': File too large");
    EXPECT_EQ(FileBytes(path), QByteArray("old content\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.txt")});
}

TEST(TitleFileWriterTest, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ro.txt"));
    ASSERT_TRUE(PutFile(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    EXPECT_EQ(WriteFailure(path, QStringLiteral("new")), "Cannot write '" + path + "': Permission denied");
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
}

}  // namespace
}  // namespace quenfold
