#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quenfold::cli {

enum class LineEnding { CrLf, Lf };
enum class ProgressMode { Auto, Always, Never };

// What one run of quenfold-dedup was asked to do. Paths are kept as the bytes given.
struct CommandLine {
    std::optional<std::string> input;   // no value: standard input
    std::int64_t thresholdHundredths = 8000;
    std::optional<std::string> output;  // no value: standard output
    LineEnding lineEnding = LineEnding::CrLf;
    std::optional<std::string> encoding;  // no value: the system's 8-bit encoding
    bool strict = false;
    unsigned jobs = 0;  // 0: one per core
    std::optional<std::string> removedReport;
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

}  // namespace quenfold::cli
