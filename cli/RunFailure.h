#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace quenfold::cli {

// Exit codes of quenfold-dedup.
enum ExitCode : int { kSuccess = 0, kIoFailure = 1, kUsageError = 2 };

// A command line that asks for something that cannot be done.
struct UsageFailure {
    std::string message;
};

// A file that could not be read or written.
struct FileFailure {
    enum class Access { Read, Write };
    Access access;
    std::string path;    // as given on the command line; empty: standard input or output
    std::string reason;  // the system's, e.g. "Permission denied"
};

// A line of a file whose contents cannot be used.
struct LineFailure {
    std::string path;  // as given; empty: standard input
    std::size_t line;  // 1-based
    std::string problem;
};

// Why a run ended without its result, as values; thrown to end the run.
using RunFailure = std::variant<UsageFailure, FileFailure, LineFailure>;

// Returns the exit code of a failure: kUsageError or kIoFailure.
int ExitCodeOf(const RunFailure& failure);

// Returns the one line that explains a failure, without the program's name, e.g.
// "cannot read 'x.txt': No such file or directory".
std::string MessageOf(const RunFailure& failure);

}  // namespace quenfold::cli
