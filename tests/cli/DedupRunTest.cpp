// quenfold-dedup run in the test's own process: reading, writing and its failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "InProcessRun.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/Lines.h"
#include "similarity/SimilarityRatio.h"

using namespace quenfold;
using namespace quenfold::testing_cli;

namespace {

// With only an input path, the run uses the default threshold and CRLF line endings. Of kList's
// five titles, the case-changed repeat of the first and 北京欢迎您 are removed, so three lines remain
// and nothing goes to the error stream.
TEST_F(DedupRun, DefaultsReadAFileAndWriteKeptTitlesWithCrLf) {
    Write("in.txt", kList);
    // This overload of Run gives the tool an empty standard input on an unlinked temporary file.
    const Outcome run = Run({"in.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(DedupRun, StandardInputOutputFileAndLineEndings) {
    // An empty argument list and "-" both read standard input, and the loop requires both to give
    // the same bytes.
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
    // Empty input is not an error: the run exits 0 and writes no bytes, not even a lone line
    // ending.
    const Outcome empty = Run({}, "");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(DedupRun, OutputMayBeTheInputItself) {
    Write("list.txt", kList);
    // Input and output are the same file, so the whole list must be read before the file is
    // replaced. Entries() then proves that no temporary or backup file is left beside it.
    const Outcome run = Run({"list.txt", "-o", "list.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read("list.txt"), "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    EXPECT_EQ(Entries(), QStringList{"list.txt"});
}

TEST_F(DedupRun, EncodingsAndStrictDecoding) {
    // 北京 / 北京! in GB18030, then a line with a byte that is not valid there.
    const QByteArray gb = QByteArray("\xB1\xB1\xBE\xA9\r\n\xB1\xB1\xBE\xA9!\r\nok\r\n", 15);
    Write("gb.txt", gb);
    // At 60 the second line is removed against the first. The expected bytes show that the kept
    // lines are written back in GB18030, not converted to UTF-8.
    const Outcome run = Run({"--encoding", "GB18030", "-t", "60", "gb.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("\xB1\xB1\xBE\xA9\r\nok\r\n"));

    Write("bad.txt", QByteArray("fine\nalso fine\nbroken \xFF here\n"));
    // Without --strict the undecodable byte is replaced and the run succeeds. The check looks only
    // at what lands between "broken " and " here".
    const Outcome lenient = Run({"bad.txt"});
    EXPECT_EQ(lenient.exitCode, 0);
    EXPECT_TRUE(lenient.out.contains("broken \xEF\xBF\xBD here")) << lenient.out.toStdString();
    // With --strict, the first undecodable line fails the run with exit 1, naming the file and the
    // line counted from 1. The -o file must not exist afterwards, so nothing is written before all
    // input has decoded.
    const Outcome strict = Run({"--strict", "-o", "out.txt", "bad.txt"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err, "quenfold-dedup: 'bad.txt' line 3: bytes that are not valid in the system's encoding\n");
    EXPECT_FALSE(QFile::exists(Path("out.txt")));
    const Outcome strictInput = Run({"--strict"}, "ok\n\xFF\n");
    EXPECT_EQ(strictInput.exitCode, 1);
    EXPECT_EQ(strictInput.err,
              "quenfold-dedup: standard input line 2: bytes that are not valid in the system's encoding\n");
}

// Each case fails either at run time (exit 1) or on its arguments (exit 2). After every case the
// folder must still hold only "folder" and "in.txt", so no partial output, report or temporary
// file may survive.
TEST_F(DedupRun, ErrorsExplainThemselvesAndLeaveNothingBehind) {
    Write("in.txt", kList);
    QDir(folder_.Root()).mkdir("folder");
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
        {{"--encoding", "utf-32le", "in.txt"},
         2,
         "quenfold-dedup: encoding 'utf-32le' is not supported for title files"},
        {{"--bogus"}, 2, "quenfold-dedup: unknown option '--bogus'\nTry 'quenfold-dedup --help'"},
    };
    for (const Case& c : cases) {
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // startsWith lets a case match although the message carries further detail or a help hint.
        // Standard output must be empty in every failing case.
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Entries(), (QStringList{"folder", "in.txt"})) << c.args.join(' ').toStdString();
    }
}

TEST_F(DedupRun, HelpVersionAndStats) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--threshold PERCENT"));
    EXPECT_TRUE(help.out.contains("GB18030"));
    const Outcome version = Run({"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("quenfold-dedup "));

    // --stats and --progress write only to the error stream, so the kept lines on standard output
    // are byte-identical to a plain run. The counts add up: 5 read = 3 kept + 2 removed.
    const Outcome stats = Run({"--stats", "--progress"}, kList);
    EXPECT_EQ(stats.exitCode, 0);
    EXPECT_EQ(stats.out, "Breaking news today\r\n北京欢迎你\r\nweather\r\n");
    EXPECT_TRUE(stats.err.contains("5 titles read, 3 kept, 2 removed")) << stats.err.toStdString();
    EXPECT_TRUE(stats.err.contains("5/5 titles settled")) << stats.err.toStdString();
}

// Each threshold is run with one job and with two. Both outputs must match each other and the
// library's DropNearDuplicates on the same titles.
TEST_F(DedupRun, SameResultForEveryJobCountAndAsThePassItself) {
    // Lists under a few thousand titles run on one thread whatever -j says; this one does not.
    const TitleList titles = SmallAlphabetList(6000, 5);
    Write("list.txt", Utf8(JoinLines(titles)));
    for (const char* threshold : {"29", "57", "58", "80", "80.01", "99"}) {
        const Outcome one = Run({"-j", "1", "-t", threshold, "list.txt"});
        const Outcome two = Run({"-j", "2", "-t", threshold, "list.txt"});
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
        EXPECT_EQ(one.out, two.out) << threshold;
        // std::stod turns "80.01" into the same double the tool is expected to compare against,
        // and Threshold wraps it for the library call.
        const double value = std::stod(threshold);
        EXPECT_EQ(one.out, Utf8(JoinLines(DropNearDuplicates(titles, Threshold{value})))) << threshold;
    }
}

TEST_F(DedupRun, ReportExplainsEveryRemovedLine) {
    const TitleList titles = SmallAlphabetList(600, 11);
    Write("list.txt", Utf8(JoinLines(titles)));
    const Outcome run = Run({"-t", "70", "--eol", "lf", "--removed", "removed.tsv", "list.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QList<QByteArray> keptLines = run.out.split('\n');
    const QList<QByteArray> rows = Read("removed.tsv").split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.front(), "line\ttitle\tremoved_by_line\tremoved_by_title\tscore");
    // seen is indexed by the line number counted from 1, hence size + 1; index 0 stays unused.
    std::vector<int> seen(titles.size() + 1, 0);
    std::size_t removed = 0;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        // The report ends with a newline, so the split leaves an empty last row, which is skipped.
        if (rows[r].isEmpty()) continue;
        const QList<QByteArray> fields = rows[r].split('\t');
        ASSERT_EQ(fields.size(), 5) << rows[r].toStdString();
        const std::size_t line = fields[0].toULong();
        const std::size_t by = fields[2].toULong();
        ASSERT_TRUE(line >= 1 && line <= titles.size());
        // A title is always removed by an earlier line, never by itself or by a later one.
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

// Returns whether path (not following a symbolic link) is of the file type `type` (S_IFIFO, ...).
bool IsOfType(const QString& path, mode_t type) {
    // lstat judges a symbolic link as itself rather than its target. The zeroed status is never
    // read when lstat fails, because && stops first.
    struct stat status {};
    // S_IFMT masks off the permission bits, leaving only the file type to compare.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

TEST_F(DedupRun, WritesIntoFifosAndDevicesWithoutReplacingThem) {
    Write("in.txt", kList);
    const QString fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open for reading and writing, so that the tool finds a reader at once.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome toFifo = Run({"-o", "pipe", "in.txt"});
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    char buffer[256];
    // kKept is 21 + 17 + 9 = 47 bytes, so one 256-byte read drains the pipe.
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // A failed or empty read (got ≤ 0) becomes an empty array, so the comparison fails cleanly
    // instead of using a negative length.
    EXPECT_EQ(QByteArray(buffer, got > 0 ? static_cast<qsizetype>(got) : 0), kKept);
    EXPECT_TRUE(IsOfType(fifo, S_IFIFO));

    // A file that standard output is appending to, named as the output: appended to.
    Write("log.txt", "before\r\n");
    {
        // fopen resolves these names against the fixture folder, because SetUp made it the working
        // folder. Mode "a" puts standard output in append mode.
        Stream in("in.txt", "r");
        Stream log("log.txt", "a");
        // -o names the very file that standard output already appends to. The expected content
        // shows it is appended to, not truncated.
        const Outcome appended = Run({"-o", "log.txt"}, in, log);
        EXPECT_EQ(appended.exitCode, 0) << appended.err.toStdString();
    }
    EXPECT_EQ(Read("log.txt"), "before\r\n" + kKept);

    // Private twins of the system's null and full devices, never the system's own.
    if (::mknod(QFile::encodeName(Path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(QFile::encodeName(Path("full")).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        // The FIFO and append checks above have already run, so only the device part is skipped.
        GTEST_SKIP() << "device nodes can be made only with root's privileges";
    }
    // Output and report may share a device such as this null node, unlike the file clashes refused
    // in ReportMustHaveAFileOfItsOwn.
    const Outcome toNull = Run({"-o", "null", "--removed", "null", "in.txt"});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err.toStdString();
    const Outcome toFull = Run({"-o", "full", "in.txt"});
    EXPECT_EQ(toFull.exitCode, 1);
    // Every write to a full device fails with ENOSPC, which becomes exit 1 with that reason.
    EXPECT_EQ(toFull.err, "quenfold-dedup: cannot write 'full': No space left on device\n");
    EXPECT_TRUE(IsOfType(Path("null"), S_IFCHR));
    EXPECT_TRUE(IsOfType(Path("full"), S_IFCHR));
    // The sorted listing shows that no temporary file was left beside any of the targets.
    EXPECT_EQ(Entries(), (QStringList{"full", "in.txt", "log.txt", "null", "pipe"}));
}

TEST_F(DedupRun, ReportMustHaveAFileOfItsOwn) {
    Write("in.txt", kList);
    Write("out.txt", "older output\n");
    ASSERT_TRUE(QDir(folder_.Root()).mkdir("sub"));
    // link.txt is a relative symbolic link to in.txt, and hard.txt shares in.txt's inode. The
    // cases show that a clash is caught through ".." and "./" paths, a symbolic link and a hard
    // link, not only by identical names.
    ASSERT_TRUE(QFile::link("in.txt", Path("link.txt")));
    ASSERT_EQ(::link(QFile::encodeName(Path("in.txt")).constData(), QFile::encodeName(Path("hard.txt")).constData()),
              0);
    struct Case {
        QStringList args;
        const char* same;
        const char* standardInput;   // a file standard input comes from, or null
        const char* standardOutput;  // a file standard output appends to, or null
    };
    const Case cases[] = {
        {{"-o", "out.txt", "--removed", "out.txt", "in.txt"}, "the output file", nullptr, nullptr},
        {{"-o", "out.txt", "--removed", "sub/../out.txt", "in.txt"}, "the output file", nullptr, nullptr},
        {{"-o", "new.txt", "--removed", "./new.txt", "in.txt"}, "the output file", nullptr, nullptr},
        {{"--removed", "in.txt", "in.txt"}, "the input file", nullptr, nullptr},
        {{"--removed", "link.txt", "in.txt"}, "the input file", nullptr, nullptr},
        {{"--removed", "hard.txt", "in.txt"}, "the input file", nullptr, nullptr},
        {{"--removed", "out.txt", "in.txt"}, "where standard output goes", nullptr, "out.txt"},
        {{"--removed", "in.txt"}, "where standard input comes from", "in.txt", nullptr},
    };
    for (const Case& c : cases) {
        // Stream cannot be copied and its two constructors differ, so both branches make a
        // unique_ptr. Without a named file it is an empty unlinked temporary file.
        const auto in = c.standardInput ? std::make_unique<Stream>(c.standardInput, "r") : std::make_unique<Stream>();
        const auto out =
            c.standardOutput ? std::make_unique<Stream>(c.standardOutput, "a") : std::make_unique<Stream>();
        const Outcome run = Run(c.args, *in, *out);
        // The message quotes the report path exactly as given, for example "sub/../out.txt", not
        // normalised.
        const std::string report = c.args[c.args.indexOf("--removed") + 1].toStdString();
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err.toStdString(), "quenfold-dedup: the report file '" + report + "' is " + c.same +
                                             "; give --removed a file of its own\n");
        // A refused clash touches nothing: the input, the older output and the folder listing are
        // all unchanged.
        EXPECT_EQ(Read("in.txt"), kList);
        EXPECT_EQ(Read("out.txt"), "older output\n");
        EXPECT_EQ(Entries(), (QStringList{"hard.txt", "in.txt", "link.txt", "out.txt", "sub"}));
    }
}

}  // namespace
