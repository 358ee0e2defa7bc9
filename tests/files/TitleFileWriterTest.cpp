#include "FileBytes.h"
#include "files/TitleFileWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/TitleFileReader.h"
#include "similarity/Lines.h"
#include "support/IdleUser.h"

namespace quenfold {
namespace {

using test::FileBytes;
using test::PutFile;

// Returns the message of the TitleFileError that writing text to path throws, and checks
// that the error carries the action, the path and the reason the message is made of.
QString WriteFailure(const QString& path, const QString& text) {
    try {
        WriteTitleFile(path, text);
    } catch (const TitleFileError& e) {
        EXPECT_EQ(e.action(), FileAction::Write);
        EXPECT_EQ(e.path(), path);
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot write '" + path + "': " + e.reason());
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

TEST(TitleFileWriter, EncodesTheTextAsItStands) {
    EXPECT_EQ(EncodeTitleText(u""), QByteArray());
    EXPECT_EQ(EncodeTitleText(u"a\r\nb"), QByteArray("a\r\nb"));
    EXPECT_EQ(EncodeTitleText(u"中文\r\n\U0001F600\r\n"),
              QByteArray("\xe4\xb8\xad\xe6\x96\x87\r\n\xf0\x9f\x98\x80\r\n"));
    EXPECT_EQ(EncodeTitleText(u"\ufeffa"), QByteArray("\xef\xbb\xbf"
                                                      "a"));
    // A lone surrogate cannot be stored in UTF-8 and is substituted.
    EXPECT_EQ(EncodeTitleText(QString(QChar(0xd800)) + u'x'), QByteArray("\xef\xbf\xbdx"));
}

TEST(TitleFileWriter, SurrogatePairsSurvivePieceBoundaries) {
    // Pairs at every offset so that some straddle the encoder's piece boundaries.
    QString text = QStringLiteral("x");
    while (text.size() < 300'000) text += QStringView(u"\U0001F600");
    QByteArray expected = "x";
    while (expected.size() < 1 + 4 * (text.size() - 1) / 2) expected += "\xf0\x9f\x98\x80";
    EXPECT_EQ(EncodeTitleText(text), expected);
}

TEST(TitleFileWriter, NamedEncodingsSubstituteWithQuestionMarks) {
    const auto cp1252 = TitleEncoding::FromName(QStringLiteral("windows-1252"));
    ASSERT_TRUE(cp1252.has_value());
    // The substitute is never 0x1A, which a reader would take for the end of the file;
    // a real U+001A is still written as itself.
    EXPECT_EQ(EncodeTitleText(u"a中b\x1a"
                              "c\u00e9",
                              *cp1252),
              QByteArray("a?b\x1a"
                         "c\xe9"));
    const auto gb = TitleEncoding::FromName(QStringLiteral("GB18030"));
    ASSERT_TRUE(gb.has_value());
    EXPECT_EQ(EncodeTitleText(u"中文\r\n\U0001F600", *gb), QByteArray("\xd6\xd0\xce\xc4\r\n\x94\x39\xfc\x36"));
}

TEST(TitleFileWriter, RoundTrip) {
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

TEST(TitleFileWriter, ReplacesWholeFilesAndKeepsTheirPermissions) {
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
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              permissions);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.txt")});
}

TEST(TitleFileWriter, FailuresNameTheFileAndTheReasonAndLeaveNothing) {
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

TEST(TitleFileWriter, FailedOverwriteLeavesTheOldFile) {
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

// Makes a temporary folder that an unprivileged user may enter, for RunUnprivileged.
QTemporaryDir OpenTemporaryDir() {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    return dir;
}

// Returns the exit status of `run` called in a child process without root's privileges (as
// root: as an idle user; 99 when it throws), or -1 when no such child can be made.
int RunUnprivileged(const std::function<int()>& run) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && !test::BecomeIdleUser()) _exit(100);
        try {
            _exit(run());
        } catch (...) {
            _exit(99);  // the child never returns into the test runner
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// Returns 0 when writing text to path succeeds; else prints the failure and returns 1.
int WriteOrSay(const QString& path, const QString& text) {
    const QString failure = WriteFailure(path, text);
    if (failure == QStringLiteral("<no error>")) return 0;
    std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
    return 1;
}

// Returns 0 when writing text to path fails with exactly `message`; else prints what happened.
int FailsWith(const QString& path, const QString& text, const QString& message) {
    const QString failure = WriteFailure(path, text);
    if (failure == message) return 0;
    std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
    return 1;
}

TEST(TitleFileWriter, ReadOnlyFileIsNotReplaced) {
    const QTemporaryDir dir = OpenTemporaryDir();
    const QString path = dir.filePath(QStringLiteral("ro.txt"));
    ASSERT_TRUE(PutFile(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    EXPECT_EQ(RunUnprivileged([&] { return FailsWith(path, "new", "Cannot write '" + path + "': Permission denied"); }),
              0);
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ro.txt")});
}

TEST(TitleFileWriter, WritesInPlaceWhereTheFileCannotBeReplaced) {
    // The user may write the file but not put another in its place: a folder the user may
    // not write, or a sticky folder where neither the folder nor the file is the user's.
    const QTemporaryDir dir = OpenTemporaryDir();
    const bool root = geteuid() == 0;
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    for (const mode_t mode : {mode_t{0555}, mode_t{01777}}) {
        if (mode == 01777 && !root) continue;  // needs a file of another user
        const QString folder = dir.filePath(QString::number(mode, 8));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/list.txt");
        ASSERT_TRUE(PutFile(path, "old text, longer than the new one"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        // Through a symbolic link from a folder the user may write: the file's folder counts.
        const QString link = open + QStringLiteral("/link-") + QString::number(mode, 8);
        ASSERT_TRUE(QFile::link(path, link));

        EXPECT_EQ(RunUnprivileged([&] { return WriteOrSay(path, QStringLiteral("new\r\ntext")); }), 0) << mode;
        EXPECT_EQ(FileBytes(path), QByteArray("new\r\ntext"));
        EXPECT_EQ(RunUnprivileged([&] { return WriteOrSay(link, QStringLiteral("linked")); }), 0) << mode;
        EXPECT_EQ(FileBytes(path), QByteArray("linked"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"list.txt"});
    }
    // A new file cannot be made where the user may not write at all.
    const QString added = dir.filePath(QStringLiteral("555/new.txt"));
    EXPECT_EQ(RunUnprivileged([&] { return FailsWith(added, "x", "Cannot write '" + added + "': Permission denied"); }),
              0);
    EXPECT_FALSE(QFile::exists(added));
    if (!root) GTEST_SKIP() << "the sticky folder needs a file of another user, made by root";
}

TEST(TitleFileWriter, StagedTextReplacesTheFileOnlyOnCommit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(PutFile(path, "old"));
    {
        TitleFileOutput output(path);
        EXPECT_FALSE(output.WritesInPlace());
        output.Write(u"dropped");
        EXPECT_EQ(FileBytes(path), QByteArray("old"));
    }
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.txt")});

    TitleFileOutput output(path);
    output.Write(u"new");
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    output.Commit();
    EXPECT_EQ(FileBytes(path), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.txt")});
}

// Returns whether path (not following a symbolic link) is of the file type `type` (S_IFIFO, ...).
bool IsOfType(const QString& path, mode_t type) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

TEST(TitleFileWriter, FifoIsWrittenIntoNotReplaced) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open for reading and writing, so that the writer finds a reader at once and the
    // test never waits for one.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QString text = QStringLiteral("第一\r\nsecond");
    WriteTitleFile(fifo, text);
    {
        TitleFileOutput output(fifo);
        EXPECT_TRUE(output.WritesInPlace());
        output.Write(u"\r\nthird");
        output.Commit();
    }
    char buffer[256];
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, got > 0 ? static_cast<qsizetype>(got) : 0),
              (text + QStringLiteral("\r\nthird")).toUtf8());
    EXPECT_TRUE(IsOfType(fifo, S_IFIFO));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{"pipe"});
}

TEST(TitleFileWriter, DeviceIsWrittenIntoNotReplaced) {
    // Private twins of the system's null and full devices, never the system's own.
    QTemporaryDir dir;
    const QString null = dir.filePath(QStringLiteral("null"));
    const QString full = dir.filePath(QStringLiteral("full"));
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "device nodes can be made only with root's privileges";
    }
    // A symbolic link to a device is followed, not replaced.
    ASSERT_TRUE(QFile::link(null, dir.filePath(QStringLiteral("to-null"))));
    EXPECT_EQ(WriteFailure(null, QStringLiteral("kept\r\ntitles")), "<no error>");
    EXPECT_EQ(WriteFailure(dir.filePath(QStringLiteral("to-null")), QStringLiteral("x")), "<no error>");
    EXPECT_EQ(WriteFailure(full, QStringLiteral("x")), "Cannot write '" + full + "': No space left on device");
    EXPECT_TRUE(IsOfType(null, S_IFCHR));
    EXPECT_TRUE(IsOfType(full, S_IFCHR));
    EXPECT_TRUE(IsOfType(dir.filePath(QStringLiteral("to-null")), S_IFLNK));
    QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{"full", "null", "to-null"}));
}

}  // namespace
}  // namespace quenfold
