#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "files/ReportFormat.h"
#include "folding/TitleFolding.h"

namespace quenfold::cli {

enum class LineEnding { CrLf, Lf };
enum class ProgressMode { Auto, Always, Never };

// What one run of quenfold-dedup was asked to do. Paths are kept as the bytes given;
// the command line never gives an empty one.
struct CommandLine {
    std::string input;  // empty: standard input
    std::int64_t thresholdHundredths = 8000;
    std::string output;  // empty: standard output
    LineEnding lineEnding = LineEnding::CrLf;
    std::string encoding;  // empty: the system's 8-bit encoding
    bool strict = false;
    unsigned jobs = 0;          // 0: one per core
    std::string removedReport;  // empty: no report
    std::string countsReport;   // empty: no counts
    ReportFormat reportFormat = ReportFormat::Tsv;
    std::vector<std::string> archives;  // --against, in the order given
    FoldSet folds = 0;
    bool stats = false;
    ProgressMode progress = ProgressMode::Auto;
    bool help = false;
    bool version = false;
};

// A command line that cannot be run, with the sentence that says why.
struct UsageError {
    std::string message;
};

// Returns the parsed arguments (without the program name), or what is wrong with them.
std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args);

// Returns the text of --help.
std::string HelpText();

// Returns the text of --version: the program's name and version, and a line break.
std::string VersionText();

}  // namespace quenfold::cli
