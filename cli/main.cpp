#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/DedupCommand.h"

int main(int argc, char* argv[]) {
    using namespace quenfold::cli;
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
