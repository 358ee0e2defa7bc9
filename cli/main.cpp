#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "cli/DedupCommand.h"

namespace {

// Fills a closed standard stream with /dev/null opened the wrong way round, so that no file
// the run opens takes its number (the kept titles would go into the report's staged copy)
// and using the stream fails as a closed one does: "Bad file descriptor".
void OccupyClosedStandardStreams() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        const int filler = ::open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (filler >= 0 && filler != stream) ::close(filler);  // a lower stream was open after all
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Writing into a pipe whose reader has gone is a failure to report (exit 1) after the
    // run has cleaned up, not a signal that ends the process with staged files left behind.
    std::signal(SIGPIPE, SIG_IGN);
    OccupyClosedStandardStreams();
    return quenfold::cli::RunDedupTool(std::vector<std::string>(argv + 1, argv + argc), {});
}
