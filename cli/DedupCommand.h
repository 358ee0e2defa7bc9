#pragma once

#include <cstdio>

#include "cli/CommandLine.h"

namespace quenfold::cli {

// Exit codes of quenfold-dedup.
enum ExitCode : int { kSuccess = 0, kIoFailure = 1, kUsageError = 2 };

// Runs one deduplication as the command line says: reads the titles, runs the pass, writes
// the kept titles (and the report), printing errors, progress and statistics to `err`.
// Returns the exit code; kSuccess only when the whole result was written.
int RunDedup(const CommandLine& line, std::FILE* err);

}  // namespace quenfold::cli
