/*
 * Tests ParseCommandLine: the defaults with no arguments, each option in short, long and
 * --name=value forms, repeated archive and fold options, report formats, and usage errors whose
 * messages must hold a given phrase. Parsed turns an unexpected usage error into a test failure,
 * so each check can read the fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/CommandLine.h"
#include "similarity/Threshold.h"

using namespace quenfold;
using namespace quenfold::cli;

namespace {

// On a usage error, returns a default CommandLine after recording the failure, so the checks that
// follow still run and fail on their own values.
CommandLine Parsed(std::vector<std::string> args) {
    auto parsed = ParseCommandLine(args);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << "unexpected usage error: " << error->message;
        return {};
    }
    return std::get<CommandLine>(parsed);
}

TEST(CommandLine, DefaultsAndEveryOption) {
    const CommandLine defaults = Parsed({});
    EXPECT_EQ(defaults.input, "");
    // The threshold is kept in hundredths: the default 8000 stands for 80, and "-t 57.5" below
    // gives 5750.
    EXPECT_EQ(defaults.thresholdHundredths, 8000);
    EXPECT_EQ(defaults.output, "");
    EXPECT_EQ(defaults.lineEnding, LineEnding::CrLf);
    EXPECT_EQ(defaults.progress, ProgressMode::Auto);
    EXPECT_EQ(defaults.jobs, 0u);

    // "-j3" checks a short option with its value attached, and "--no-progress" sets progress to
    // Never.
    const CommandLine all = Parsed({"-t", "57.5", "--output=out.txt", "--eol", "lf", "--encoding", "GB18030",
                                    "--strict", "-j3", "--removed", "r.tsv", "--stats", "--no-progress", "in.txt"});
    EXPECT_EQ(all.input, "in.txt");
    EXPECT_EQ(all.thresholdHundredths, 5750);
    EXPECT_EQ(all.output, "out.txt");
    EXPECT_EQ(all.lineEnding, LineEnding::Lf);
    EXPECT_EQ(all.encoding, "GB18030");
    EXPECT_TRUE(all.strict);
    EXPECT_EQ(all.jobs, 3u);
    EXPECT_EQ(all.removedReport, "r.tsv");
    EXPECT_TRUE(all.stats);
    EXPECT_EQ(all.progress, ProgressMode::Never);

    // A lone "-" leaves the input empty, as with no input given. After "--", a name that starts
    // with a dash is taken as the input.
    EXPECT_EQ(Parsed({"-"}).input, "");
    EXPECT_EQ(Parsed({"--", "-odd-name.txt"}).input, "-odd-name.txt");
    EXPECT_EQ(Parsed({"--threshold=99"}).thresholdHundredths, 9900);
    EXPECT_TRUE(Parsed({"-h"}).help);
    EXPECT_TRUE(Parsed({"--version"}).version);
}

TEST(CommandLine, ArchivesFoldsAndReports) {
    const CommandLine defaults = Parsed({});
    EXPECT_TRUE(defaults.archives.empty());
    EXPECT_EQ(defaults.folds, 0u);
    EXPECT_EQ(defaults.reportFormat, ReportFormat::Tsv);
    EXPECT_EQ(defaults.countsReport, "");

    const CommandLine line = Parsed({"--against", "b.txt", "--fold", "t2s", "--against=a.txt", "--fold=width,case",
                                     "--counts", "c.csv", "--report-format=csv", "new.txt"});
    EXPECT_EQ(line.archives, (std::vector<std::string>{"b.txt", "a.txt"}));  // in the order given
    // Folds from separate --fold options and from a comma list combine into one bit set.
    EXPECT_EQ(line.folds, FoldSet{kFoldT2s | kFoldWidth | kFoldCase});
    EXPECT_EQ(line.countsReport, "c.csv");
    EXPECT_EQ(line.reportFormat, ReportFormat::Csv);
    EXPECT_EQ(line.input, "new.txt");
    EXPECT_EQ(Parsed({"--removed", "r.jsonl", "--report-format", "jsonl"}).reportFormat, ReportFormat::Jsonl);
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    // Each case pairs the arguments with a fragment that must appear in the message, not the whole
    // message.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"-t", "abc"}, "invalid threshold 'abc'"},
        {{"-t", "100"}, "from 1 to 99"},
        {{"-t", "80.123"}, "at most two decimals"},
        {{"-t"}, "needs a value"},
        {{"--eol", "cr"}, "use crlf or lf"},
        {{"-j", "0"}, "invalid number of jobs '0'"},
        {{"-j", "two"}, "invalid number of jobs"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--stats=yes"}, "takes no value"},
        {{"a.txt", "b.txt"}, "more than one input"},
        {{"-o", ""}, "empty"},
        {{""}, "input file name is empty"},
    };
    for (const auto& [args, expected] : cases) {
        const auto parsed = ParseCommandLine(args);
        const auto* error = std::get_if<UsageError>(&parsed);
        // ASSERT ends the test before a null error is dereferenced, and args.front() names the
        // failing case.
        ASSERT_NE(error, nullptr) << args.front();
        EXPECT_NE(error->message.find(expected), std::string::npos) << error->message;
    }
}

}  // namespace
