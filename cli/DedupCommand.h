#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/RunFailure.h"

namespace quenfold::cli {

// The standard streams a run reads and writes; the process's own by default. Tests give
// streams of their own to run the tool without starting a process.
struct StandardStreams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// Runs one deduplication as the command line says: reads the titles, runs the pass, writes
// the kept titles (and the report), printing errors, progress and statistics to `streams.err`.
// Returns the exit code; kSuccess only when the whole result was written.
int RunDedup(const CommandLine& line, const StandardStreams& streams);

// Runs quenfold-dedup with its arguments (without the program name): prints the help, the
// version or what is wrong with the arguments, or runs the deduplication. Returns the exit code.
int RunDedupTool(const std::vector<std::string>& args, const StandardStreams& streams);

}  // namespace quenfold::cli
