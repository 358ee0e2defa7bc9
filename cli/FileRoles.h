#pragma once

#include "cli/CommandLine.h"
#include "cli/DedupCommand.h"

namespace quenfold::cli {

// Refuses (a usage failure, exit 2) a command line whose files would overwrite one another,
// however they are spelled (symbolic and hard links, "." and ".."): the report (--removed) and
// the counts (--counts) each need a file of their own, neither the output, the input, an
// archive file, the file standard output goes to or standard input comes from, nor each
// other; the output may be the input, but not an archive file. One character device (a
// terminal, /dev/null) may take several roles: nothing written there is lost by another.
void CheckFileRoles(const CommandLine& line, const StandardStreams& streams);

}  // namespace quenfold::cli
