#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <functional>
#include <random>

#include "files/TitleQString.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/Lines.h"
#include "similarity/SimilarityRatio.h"
#include "../IdleUser.h"

using namespace quenfold;

// Runs the real quenfold-dedup binary on fixtures in a temporary folder.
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
        process.setWorkingDirectory(dir_.path());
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
    void OpenFolder() { ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0); }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Read(const QString& name) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System); }

    QTemporaryDir dir_;
};

const QByteArray kList = "Breaking news today\r\nbreaking NEWS today\r\n北京欢迎你\r\n北京欢迎您\nweather\r\n";

TEST_F(DedupTool, DefaultsReadAFileAndWriteKeptTitlesWithCrLf) {
    Write("in.txt", kList);
    const Outcome run = Run({"in.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(DedupTool, StandardInputOutputFileAndLineEndings) {
    for (const QStringList& args : {QStringList{}, QStringList{"-"}}) {
        const Outcome run = Run(args, kList);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    }
    const Outcome toFile = Run({"--eol", "lf", "-t", "81", "-o", "out.txt"}, kList);
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    // 北京欢迎您 scores exactly 80 against 北京欢迎你, below 81.
    EXPECT_EQ(Read("out.txt"), "Breaking news today\n北京欢迎你\n北京欢迎您\nweather\n");
    const Outcome empty = Run({}, "");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(DedupTool, OutputMayBeTheInputItself) {
    Write("list.txt", kList);
    const Outcome run = Run({"list.txt", "-o", "list.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read("list.txt"), "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    EXPECT_EQ(Entries(), QStringList{"list.txt"});
}

TEST_F(DedupTool, EncodingsAndStrictDecoding) {
    // 北京 / 北京! in GB18030, then a line with a byte that is not valid there.
    const QByteArray gb = QByteArray("\xB1\xB1\xBE\xA9\r\n\xB1\xB1\xBE\xA9!\r\nok\r\n", 15);
    Write("gb.txt", gb);
    const Outcome run = Run({"--encoding", "GB18030", "-t", "60", "gb.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("\xB1\xB1\xBE\xA9\r\nok\r\n"));

    Write("bad.txt", QByteArray("fine\nalso fine\nbroken \xFF here\n"));
    const Outcome lenient = Run({"bad.txt"});
    EXPECT_EQ(lenient.exitCode, 0);
    EXPECT_TRUE(lenient.out.contains("broken \xEF\xBF\xBD here")) << lenient.out.toStdString();
    const Outcome strict = Run({"--strict", "-o", "out.txt", "bad.txt"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err, "quenfold-dedup: 'bad.txt' line 3: bytes that are not valid in the system's encoding\n");
    EXPECT_FALSE(QFile::exists(Path("out.txt")));
}

TEST_F(DedupTool, ErrorsExplainThemselvesAndLeaveNothingBehind) {
    Write("in.txt", kList);
    QDir(dir_.path()).mkdir("folder");
    struct Case {
        QStringList args;
        int exitCode;
        QByteArray message;
    };
    const Case cases[] = {
        {{"missing.txt"}, 1, "quenfold-dedup: cannot read 'missing.txt': No such file or directory\n"},
        {{"folder"}, 1, "quenfold-dedup: cannot read 'folder': Is a directory\n"},
        {{"in.txt", "-o", "folder"}, 1, "quenfold-dedup: cannot write 'folder': Is a directory\n"},
        {{"in.txt", "-o", "in.txt/out.txt"}, 1, "quenfold-dedup: cannot write 'in.txt/out.txt'"},
        {{"in.txt", "--removed", "folder"}, 1, "quenfold-dedup: cannot write 'folder': Is a directory\n"},
        {{"-t", "0", "in.txt"}, 2, "quenfold-dedup: invalid threshold '0'"},
        {{"-t", "99.5", "in.txt"}, 2, "quenfold-dedup: invalid threshold '99.5'"},
        {{"-t", "80.001", "in.txt"}, 2, "quenfold-dedup: invalid threshold"},
        {{"--encoding", "no-such-code", "in.txt"}, 2, "quenfold-dedup: unknown encoding 'no-such-code'"},
        {{"--encoding", "UTF-16", "in.txt"}, 2, "quenfold-dedup: encoding 'UTF-16' is not supported for title files"},
        {{"--encoding", "utf-32le", "in.txt"}, 2, "quenfold-dedup: encoding 'utf-32le' is not supported for title files"},
        {{"--bogus"}, 2, "quenfold-dedup: unknown option '--bogus'\nTry 'quenfold-dedup --help'"},
    };
    for (const Case& c : cases) {
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Entries(), (QStringList{"folder", "in.txt"})) << c.args.join(' ').toStdString();
    }
}

TEST_F(DedupTool, HelpVersionAndStats) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--threshold PERCENT"));
    EXPECT_TRUE(help.out.contains("GB18030"));
    const Outcome version = Run({"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("quenfold-dedup "));

    const Outcome stats = Run({"--stats", "--progress"}, kList);
    EXPECT_EQ(stats.exitCode, 0);
    EXPECT_EQ(stats.out, "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    EXPECT_TRUE(stats.err.contains("5 titles read, 3 kept, 2 removed")) << stats.err.toStdString();
    EXPECT_TRUE(stats.err.contains("5/5 titles settled")) << stats.err.toStdString();
}

// A list of short titles over a small alphabet, many of them near each other.
TitleList GeneratedList(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const std::u16string alphabet = u"abcdAB北京欢迎";
    std::uniform_int_distribution<std::size_t> unit(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    TitleList titles;
    while (titles.size() < count) {
        if (!titles.empty() && rng() % 3 == 0) {
            Title near = titles[rng() % titles.size()];
            if (!near.empty()) near[rng() % near.size()] = alphabet[unit(rng)];
            titles.push_back(near);
            continue;
        }
        Title title(static_cast<std::size_t>(length(rng)), u'a');
        for (char16_t& c : title) c = alphabet[unit(rng)];
        titles.push_back(title);
    }
    return titles;
}

QByteArray Utf8(const std::u16string& text) { return TitleQStringView(text).toUtf8(); }

TEST_F(DedupTool, SameResultForEveryJobCountAndAsThePassItself) {
    // Lists under a few thousand titles run on one thread whatever -j says; this one does not.
    const TitleList titles = GeneratedList(6000, 5);
    Write("list.txt", Utf8(JoinLines(titles)));
    for (const char* threshold : {"29", "57", "58", "80", "80.01", "99"}) {
        const Outcome one = Run({"-j", "1", "-t", threshold, "list.txt"});
        const Outcome two = Run({"-j", "2", "-t", threshold, "list.txt"});
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
        EXPECT_EQ(one.out, two.out) << threshold;
        const double value = std::stod(threshold);
        EXPECT_EQ(one.out, Utf8(JoinLines(DropNearDuplicates(titles, Threshold{value})))) << threshold;
    }
}

TEST_F(DedupTool, ReportExplainsEveryRemovedLine) {
    const TitleList titles = GeneratedList(600, 11);
    Write("list.txt", Utf8(JoinLines(titles)));
    const Outcome run = Run({"-t", "70", "--eol", "lf", "--removed", "removed.tsv", "list.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QList<QByteArray> keptLines = run.out.split('\n');
    const QList<QByteArray> rows = Read("removed.tsv").split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.front(), "line\ttitle\tremoved_by_line\tremoved_by_title\tscore");
    std::vector<int> seen(titles.size() + 1, 0);
    std::size_t removed = 0;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (rows[r].isEmpty()) continue;
        const QList<QByteArray> fields = rows[r].split('\t');
        ASSERT_EQ(fields.size(), 5) << rows[r].toStdString();
        const std::size_t line = fields[0].toULong();
        const std::size_t by = fields[2].toULong();
        ASSERT_TRUE(line >= 1 && line <= titles.size());
        ASSERT_LT(by, line);
        ++seen[line];
        ++removed;
        EXPECT_EQ(fields[1], Utf8(titles[line - 1]));
        EXPECT_EQ(fields[3], Utf8(titles[by - 1]));
        const double score = SimilarityRatio(titles[by - 1], titles[line - 1], true) * 100;
        EXPECT_EQ(fields[4].toDouble(), score);
        EXPECT_GE(score, 70.0);
        // The title that removed it was kept.
        EXPECT_TRUE(keptLines.contains(Utf8(titles[by - 1])));
    }
    EXPECT_EQ(removed + static_cast<std::size_t>(keptLines.size() - 1), titles.size());
    for (std::size_t line = 1; line <= titles.size(); ++line) EXPECT_LE(seen[line], 1) << line;
}

TEST_F(DedupTool, RunsOnFewerThreadsWhenTheSystemStartsNoMore) {
    const TitleList titles = GeneratedList(6000, 7);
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

const QByteArray kKept = "Breaking news today\r\n北京欢迎你\r\nweather\r\n";

// Returns whether path (not following a symbolic link) is of the file type `type` (S_IFIFO, ...).
bool IsOfType(const QString& path, mode_t type) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

TEST_F(DedupTool, WritesIntoFifosDevicesAndStandardOutputWithoutReplacingThem) {
    Write("in.txt", kList);
    const QString fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open for reading and writing, so that the tool finds a reader at once.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome toFifo = Run({"-o", "pipe", "in.txt"});
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    char buffer[256];
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, got > 0 ? static_cast<qsizetype>(got) : 0), kKept);
    EXPECT_TRUE(IsOfType(fifo, S_IFIFO));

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

    // Private twins of the system's null and full devices, never the system's own.
    if (::mknod(QFile::encodeName(Path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(QFile::encodeName(Path("full")).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "device nodes can be made only with root's privileges";
    }
    const Outcome toNull = Run({"-o", "null", "--removed", "null", "in.txt"});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err.toStdString();
    const Outcome toFull = Run({"-o", "full", "in.txt"});
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_EQ(toFull.err, "quenfold-dedup: cannot write 'full': No space left on device\n");
    EXPECT_TRUE(IsOfType(Path("null"), S_IFCHR));
    EXPECT_TRUE(IsOfType(Path("full"), S_IFCHR));
    EXPECT_EQ(Entries(), (QStringList{"full", "in.txt", "log.txt", "null", "pipe"}));
}

TEST_F(DedupTool, ReportIsWrittenOnlyTogetherWithTheOutput) {
    // Distinct titles but for two repeats: a short report and an output of about 16 kB.
    QByteArray list;
    for (int k = 0; k < 400; ++k) list += "title number " + QByteArray::number(1000 + k) + " of a list made for the test\n";
    list += "title number 1000 of a list made for the test\ntitle number 1001 of a list made for the test\n";
    Write("in.txt", list);
    struct Case {
        const char* fault;
        QStringList args;
        std::function<void()> inChild;
    };
    const Case cases[] = {
        {"file size limit", {"-o", "out.txt"}, [] {
             const rlimit limit{4096, 4096};
             std::signal(SIGXFSZ, SIG_IGN);  // kept through exec: writes fail instead
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
         }},
        {"closed standard output", {}, [] { ::close(STDOUT_FILENO); }},
        {"broken pipe", {}, [] {
             int ends[2];
             if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) _exit(100);
             ::close(ends[0]);
         }},
    };
    for (const Case& c : cases) {
        Write("out.txt", "older output\n");
        Write("why.tsv", "older report\n");
        Start start;
        start.inChild = c.inChild;
        const Outcome run = Run(c.args + QStringList{"-t", "99", "--removed", "why.tsv", "in.txt"}, start);
        EXPECT_EQ(run.exitCode, 1) << c.fault;
        EXPECT_TRUE(run.err.startsWith("quenfold-dedup: cannot write ")) << c.fault << ": " << run.err.toStdString();
        EXPECT_EQ(Read("why.tsv"), "older report\n") << c.fault;
        EXPECT_EQ(Read("out.txt"), "older output\n") << c.fault;
        EXPECT_EQ(Entries(), (QStringList{"in.txt", "out.txt", "why.tsv"})) << c.fault;
    }
    // Without a fault both are written.
    const Outcome run = Run({"-t", "99", "--removed", "why.tsv", "-o", "out.txt", "in.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read("why.tsv").count('\n'), 3);
    EXPECT_EQ(Read("out.txt").count('\n'), 400);
}

TEST_F(DedupTool, ReportMustHaveAFileOfItsOwn) {
    Write("in.txt", kList);
    Write("out.txt", "older output\n");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link("in.txt", Path("link.txt")));
    ASSERT_EQ(::link(QFile::encodeName(Path("in.txt")).constData(), QFile::encodeName(Path("hard.txt")).constData()), 0);
    const auto redirect = [](const char* name, int flags, int target) {
        return [=] {
            const int file = ::open(name, flags);
            if (file < 0 || ::dup2(file, target) < 0) _exit(100);
        };
    };
    struct Case {
        QStringList args;
        const char* same;
        std::function<void()> inChild;
    };
    const Case cases[] = {
        {{"-o", "out.txt", "--removed", "out.txt", "in.txt"}, "the output file", {}},
        {{"-o", "out.txt", "--removed", "sub/../out.txt", "in.txt"}, "the output file", {}},
        {{"-o", "new.txt", "--removed", "./new.txt", "in.txt"}, "the output file", {}},
        {{"--removed", "in.txt", "in.txt"}, "the input file", {}},
        {{"--removed", "link.txt", "in.txt"}, "the input file", {}},
        {{"--removed", "hard.txt", "in.txt"}, "the input file", {}},
        {{"--removed", "out.txt", "in.txt"}, "where standard output goes", redirect("out.txt", O_WRONLY | O_APPEND, STDOUT_FILENO)},
        {{"--removed", "in.txt"}, "where standard input comes from", redirect("in.txt", O_RDONLY, STDIN_FILENO)},
    };
    for (const Case& c : cases) {
        Start start;
        start.inChild = c.inChild;
        const Outcome run = Run(c.args, start);
        const std::string report = c.args[c.args.indexOf("--removed") + 1].toStdString();
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err.toStdString(), "quenfold-dedup: the report file '" + report + "' is " + c.same +
                                             "; give --removed a file of its own\n");
        EXPECT_EQ(Read("in.txt"), kList);
        EXPECT_EQ(Read("out.txt"), "older output\n");
        EXPECT_EQ(Entries(), (QStringList{"hard.txt", "in.txt", "link.txt", "out.txt", "sub"}));
    }
}

TEST_F(DedupTool, UnwritableTargetsFailBeforeTheInputIsRead) {
    // The tool runs without privileges, its input left open: it must fail without waiting.
    OpenFolder();
    ASSERT_TRUE(QDir(dir_.path()).mkdir("shut"));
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
    EXPECT_EQ(QDir(Path("shut")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"list.txt"});
}

}  // namespace

TEST_F(DedupTool, ChineseInGb18030WithoutAnEncoding) {
    const QString list = QStringLiteral(u"北京欢迎你\r\n北京欢迎您\r\n今天天气很好，适合出门。\r\n今天天气很好,适合出门\r\n");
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
