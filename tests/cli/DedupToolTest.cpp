// The real quenfold-dedup binary run as a process, for what only a process shows: exit
// codes, signals, process limits, closed standard streams, another user's permissions.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringEncoder>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "FixtureFolder.h"
#include "similarity/Lines.h"
#include "support/IdleUser.h"

using namespace quenfold;
using namespace quenfold::testing_cli;

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// How the tool is started, beyond its arguments.
struct Start {
    QByteArray input;
    std::function<void()> inChild;  // runs in the child process before the tool starts
    bool endInput = true;           // false: standard input stays open, the tool must end by itself
    bool leakCheck = true;          // false: a sanitizer build checks no leaks (that needs a thread)
};

// Gives up root's privileges in a child process (it becomes an idle user, so that permission
// bits and process limits bind); nothing for an ordinary user.
void Unprivileged() {
    if (geteuid() == 0 && !test::BecomeIdleUser()) _exit(100);
}

class DedupTool : public testing::Test {
protected:
    Outcome Run(const QStringList& args, const QByteArray& input = {}) {
        Start start;
        start.input = input;
        return Run(args, start);
    }

    // Runs the tool in the fixture's folder.
    Outcome Run(const QStringList& args, const Start& start) {
        QProcess process;
        process.setWorkingDirectory(folder_.Root());
        if (start.inChild) process.setChildProcessModifier(start.inChild);
        if (!start.leakCheck) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("ASAN_OPTIONS", "detect_leaks=0");
            process.setProcessEnvironment(environment);
        }
        process.start(QStringLiteral(QUENFOLD_DEDUP_PATH), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(start.input);
        if (start.endInput) process.closeWriteChannel();
        const bool ended = process.waitForFinished(start.endInput ? 120000 : 20000);
        EXPECT_TRUE(ended) << (start.endInput ? "" : "the tool waited for its input");
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Lets an unprivileged user into the fixture's folder.
    void OpenFolder() { ASSERT_EQ(::chmod(QFile::encodeName(folder_.Root()).constData(), 0755), 0); }

    QString Path(const QString& name) const { return folder_.Path(name); }
    void Write(const QString& name, const QByteArray& bytes) { folder_.Write(name, bytes); }
    QByteArray Read(const QString& name) const { return folder_.Read(name); }
    QStringList Entries() const { return folder_.Entries(); }

    FixtureFolder folder_;
};

TEST_F(DedupTool, RunsOnFewerThreadsWhenTheSystemStartsNoMore) {
    const TitleList titles = SmallAlphabetList(6000, 7);
    const QByteArray input = Utf8(JoinLines(titles));
    const Outcome alone = Run({"-j", "1", "-t", "70"}, input);
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    // As root the tool runs as an idle user (the limit does not bind root) and may start one
    // thread of the three it asks for; an ordinary user's other processes count too, so it
    // may start none.
    const bool root = geteuid() == 0;
    Start limited;
    limited.input = input;
    limited.leakCheck = false;
    limited.inChild = [root] {
        Unprivileged();
        const rlim_t tasks = root ? 2 : 1;
        const rlimit limit{tasks, tasks};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(100);
    };
    const Outcome run = Run({"-j", "4", "-t", "70"}, limited);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(run.out, alone.out);
}

TEST_F(DedupTool, ExitCodesAndStandardStreams) {
    Write("in.txt", kList);
    struct Case {
        QStringList args;
        int exitCode;
        QByteArray out;
        QByteArray errStart;
    };
    const Case cases[] = {
        {{"in.txt"}, 0, kKept, ""},
        {{"--version"}, 0, "quenfold-dedup ", ""},
        {{"missing.txt"}, 1, "", "quenfold-dedup: cannot read 'missing.txt': No such file or directory\n"},
        {{"--bogus"}, 2, "", "quenfold-dedup: unknown option '--bogus'\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.startsWith(c.out)) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.errStart)) << run.err.toStdString();
        if (c.errStart.isEmpty()) {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(DedupTool, WritesIntoStandardOutputByItsName) {
    Write("in.txt", kList);
    const Outcome toStdout = Run({"-o", "/dev/stdout", "in.txt"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    EXPECT_EQ(toStdout.out, kKept);
    // Standard output appending to a file, as after '>>': appended to, not replaced.
    Write("log.txt", "before\r\n");
    Start appending;
    appending.inChild = [] {
        const int log = ::open("log.txt", O_WRONLY | O_APPEND);
        if (log < 0 || ::dup2(log, STDOUT_FILENO) < 0) _exit(100);
    };
    const Outcome appended = Run({"-o", "/dev/stdout", "in.txt"}, appending);
    EXPECT_EQ(appended.exitCode, 0) << appended.err.toStdString();
    EXPECT_EQ(Read("log.txt"), "before\r\n" + kKept);
    EXPECT_EQ(Entries(), (QStringList{"in.txt", "log.txt"}));
}

TEST_F(DedupTool, ReportIsWrittenOnlyTogetherWithTheOutput) {
    // Distinct titles but for two repeats: a short report and an output of about 16 kB.
    QByteArray list;
    for (int k = 0; k < 400; ++k)
        list += "title number " + QByteArray::number(1000 + k) + " of a list made for the test\n";
    list += "title number 1000 of a list made for the test\ntitle number 1001 of a list made for the test\n";
    Write("in.txt", list);
    struct Case {
        const char* fault;
        QStringList args;
        std::function<void()> inChild;
    };
    const Case cases[] = {
        {"file size limit",
         {"-o", "out.txt"},
         [] {
             const rlimit limit{4096, 4096};
             std::signal(SIGXFSZ, SIG_IGN);  // kept through exec: writes fail instead
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
         }},
        {"closed standard output", {}, [] { ::close(STDOUT_FILENO); }},
        {"broken pipe",
         {},
         [] {
             int ends[2];
             if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) _exit(100);
             ::close(ends[0]);
         }},
    };
    // The counts, in another format, go with the report.
    for (const bool withCounts : {false, true}) {
        const QStringList counts =
            withCounts ? QStringList{"--counts", "counts.csv", "--report-format", "csv"} : QStringList{};
        QStringList entries = {"in.txt", "out.txt", "why.tsv"};
        if (withCounts) entries.insert(0, "counts.csv");
        for (const Case& c : cases) {
            Write("out.txt", "older output\n");
            Write("why.tsv", "older report\n");
            if (withCounts) Write("counts.csv", "older counts\n");
            Start start;
            start.inChild = c.inChild;
            const Outcome run = Run(c.args + counts + QStringList{"-t", "99", "--removed", "why.tsv", "in.txt"}, start);
            EXPECT_EQ(run.exitCode, 1) << c.fault;
            EXPECT_TRUE(run.err.startsWith("quenfold-dedup: cannot write "))
                << c.fault << ": " << run.err.toStdString();
            EXPECT_EQ(Read("why.tsv"), "older report\n") << c.fault;
            EXPECT_EQ(Read("out.txt"), "older output\n") << c.fault;
            if (withCounts) {
                EXPECT_EQ(Read("counts.csv"), "older counts\n") << c.fault;
            }
            EXPECT_EQ(Entries(), entries) << c.fault;
        }
    }
    // Without a fault all are written.
    const Outcome run = Run({"-t", "99", "--removed", "why.tsv", "--counts", "counts.csv", "-o", "out.txt", "in.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read("why.tsv").count('\n'), 3);
    EXPECT_EQ(Read("out.txt").count('\n'), 400);
    EXPECT_EQ(Read("counts.csv").count('\n'), 3);
}

// Standard input is a pipe here, which the tool judges on its first MiB only.
TEST_F(DedupTool, ChineseInGb18030WithoutAnEncoding) {
    const QString list =
        QStringLiteral(u"北京欢迎你\r\n北京欢迎您\r\n今天天气很好，适合出门。\r\n今天天气很好,适合出门\r\n");
    QStringEncoder toGb("GB18030");
    const QByteArray gb = toGb.encode(list);
    Write("gb.txt", gb);
    Write("utf8.txt", list.toUtf8());
    const Outcome twin = Run({"utf8.txt"});
    ASSERT_EQ(twin.exitCode, 0);
    EXPECT_EQ(twin.out, QStringLiteral(u"北京欢迎你\r\n今天天气很好，适合出门。\r\n").toUtf8());
    // Read as GB18030, written in the system's encoding; from a file and from standard input.
    for (const Outcome& run : {Run({"--strict", "gb.txt"}), Run({"--strict"}, gb)}) {
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, twin.out);
    }
    // A given encoding is used as given.
    const Outcome forced = Run({"--encoding", "UTF-8", "--strict", "gb.txt"});
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_EQ(forced.err, "quenfold-dedup: 'gb.txt' line 1: bytes that are not valid in UTF-8\n");
    // Standard input is judged on its first MiB; a byte past it that GB18030 lacks is named so.
    QByteArray longInput;
    while (longInput.size() < (1 << 20) + 1000) longInput += gb;
    const Outcome strict = Run({"--strict"}, longInput + "caf\xE9\r\n");
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.err.endsWith("bytes that are not valid in GB18030\n")) << strict.err.toStdString();
}

TEST_F(DedupTool, UnwritableTargetsFailBeforeTheInputIsRead) {
    // The tool runs without privileges, its input left open: it must fail without waiting.
    OpenFolder();
    ASSERT_TRUE(QDir(folder_.Root()).mkdir("shut"));
    Write("shut/list.txt", "older list\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("shut/list.txt")).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path("shut")).constData(), 0555), 0);
    const QString tooLong = QString(300, u'a') + ".txt";
    struct Case {
        QStringList args;
        std::string message;
    };
    const Case cases[] = {
        {{"-o", "shut/new.txt"}, "cannot write 'shut/new.txt': Permission denied"},
        {{"--removed", "shut/new.tsv"}, "cannot write 'shut/new.tsv': Permission denied"},
        {{"--counts", "shut/counts.tsv"}, "cannot write 'shut/counts.tsv': Permission denied"},
        {{"-o", tooLong}, "cannot write '" + tooLong.toStdString() + "': File name too long"},
        {{"--removed", "shut/" + tooLong}, "cannot write 'shut/" + tooLong.toStdString() + "': File name too long"},
        {{"-o", "missing/out.txt"}, "cannot write 'missing/out.txt': No such file or directory"},
    };
    Start waiting;
    waiting.inChild = Unprivileged;
    waiting.endInput = false;
    for (const Case& c : cases) {
        const Outcome run = Run(c.args, waiting);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err.toStdString(), "quenfold-dedup: " + c.message + "\n");
        EXPECT_EQ(Entries(), (QStringList{"shut"}));
    }
    // A file the user may write, in a folder the user may not, is written in place.
    Start start;
    start.input = kList;
    start.inChild = Unprivileged;
    const Outcome inPlace = Run({"-o", "shut/list.txt"}, start);
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err.toStdString();
    EXPECT_EQ(Read("shut/list.txt"), kKept);
    EXPECT_EQ(QDir(Path("shut")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"list.txt"});
}

}  // namespace
