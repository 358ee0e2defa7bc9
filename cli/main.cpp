#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cli/CommandLine.h"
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
    using namespace quenfold::cli;
    // Writing into a pipe whose reader has gone is a failure to report (exit 1) after the
    // run has cleaned up, not a signal that ends the process with staged files left behind.
    std::signal(SIGPIPE, SIG_IGN);
    OccupyClosedStandardStreams();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = ParseCommandLine(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "quenfold-dedup: %s\nTry 'quenfold-dedup --help' for more information.\n",
                     error->message.c_str());
        return kUsageError;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.help) {
        std::fputs(HelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kSuccess : kIoFailure;
    }
    if (line.version) {
        std::printf("quenfold-dedup %s\n", QUENFOLD_VERSION);
        return std::fflush(stdout) == 0 ? kSuccess : kIoFailure;
    }
    return RunDedup(line, stderr);
}
