#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "similarity/DropNearDuplicates.h"
#include "similarity/Lines.h"
#include "similarity/SimilarityRatio.h"

using namespace quenfold;

// Runs the real quenfold-dedup binary on fixtures in a temporary folder.
namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class DedupTool : public testing::Test {
protected:
    // Runs the tool in the fixture's folder; `inChild` runs in the child before the tool starts.
    Outcome Run(const QStringList& args, const QByteArray& input = {}, const std::function<void()>& inChild = {}) {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        if (inChild) {
            process.setChildProcessModifier(inChild);
            // The leak checker of a sanitizer build needs a thread of its own at exit.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("ASAN_OPTIONS", "detect_leaks=0");
            process.setProcessEnvironment(environment);
        }
        process.start(QStringLiteral(QUENFOLD_DEDUP_PATH), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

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

    QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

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

QByteArray Utf8(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
}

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

// A user id no process runs as, so that a limit on its processes counts the tool alone.
constexpr uid_t kIdleUser = 1999999999;

TEST_F(DedupTool, RunsOnFewerThreadsWhenTheSystemStartsNoMore) {
    const TitleList titles = GeneratedList(6000, 7);
    const QByteArray input = Utf8(JoinLines(titles));
    const Outcome alone = Run({"-j", "1", "-t", "70"}, input);
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    // As root the tool runs as an idle user (the limit does not bind root) and may start one
    // thread of the three it asks for; an ordinary user's other processes count too, so it
    // may start none.
    const bool root = geteuid() == 0;
    const Outcome limited = Run({"-j", "4", "-t", "70"}, input, [root] {
        if (root && (setgid(kIdleUser) != 0 || setuid(kIdleUser) != 0)) _exit(100);
        const rlim_t tasks = root ? 2 : 1;
        const rlimit limit{tasks, tasks};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(100);
    });
    EXPECT_EQ(limited.exitCode, 0) << limited.err.toStdString();
    EXPECT_EQ(limited.err.toStdString(), "");
    EXPECT_EQ(limited.out, alone.out);
}

}  // namespace
