// Times new titles against an archive beside a full pass over the archive and the new titles
// together, with each one's peak memory: the archive is the first part of a generated
// Chinese list, the new titles its last part (near-duplicates of archive titles among them).
// Every measurement runs in a fresh process (this program started again), alternating, so
// that both see the machine alike and each peak memory is its own.
//
// Usage: quenfold_archive_bench [ARCHIVE [NEW [ROUNDS [THREADS [THRESHOLD]]]]]
//        (default 1000000 10000 3 1 80)
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "similarity/ArchivePass.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/FoldedTitles.h"
#include "support/ListGenerator.h"

extern char** environ;

using namespace quenfold;

namespace {

struct Settings {
    std::size_t archive = 1'000'000;
    std::size_t fresh = 10'000;
    unsigned threads = 1;
    double threshold = 80.0;
};

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Returns the peak resident memory since the last reset, in MiB.
double PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

template <typename Action>
double Seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the processor time the process has used, in seconds: on a machine busy with other
// work it grows far less than the wall-clock time.
double ProcessorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One measurement, in this process: prints "seconds processor-seconds peak-MiB kept
// removed-by-archive prepare-seconds".
int Measure(const std::string& mode, const Settings& settings) {
    TitleList all = lists::GenerateTitleList({settings.archive + settings.fresh, lists::ListLanguage::Chinese, 0.3, 1});
    PassOptions options;
    options.threads = settings.threads;
    if (mode == "full") {
        ResetPeakMemory();
        PassResult result;
        const double processor = ProcessorSeconds();
        const double seconds = Seconds([&] { result = RunFixedThresholdPass(all, settings.threshold, options); });
        std::printf("%.6f %.6f %.1f %zu 0 0\n", seconds, ProcessorSeconds() - processor, PeakMemoryMiB(),
                    result.kept.size());
        return 0;
    }
    TitleList fresh(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(settings.archive)),
                    std::make_move_iterator(all.end()));
    all.resize(settings.archive);
    all.shrink_to_fit();
    ResetPeakMemory();
    ArchivePassResult result;
    const double processorStart = ProcessorSeconds();
    const double seconds = Seconds([&] { result = RunPassAgainstArchive(all, fresh, settings.threshold, options); });
    const double processor = ProcessorSeconds() - processorStart;
    const double peak = PeakMemoryMiB();
    // What reading a saved, prepared archive could at most save: folding the archive titles
    // and making their sketches.
    WorkTeam team(settings.threads);
    const double prepare = Seconds([&] { const FoldedTitles folded(all, team); });
    std::printf("%.6f %.6f %.1f %zu %zu %.6f\n", seconds, processor, peak, result.kept.size(), result.byArchive.size(),
                prepare);
    return 0;
}

struct Reading {
    double seconds = 0, processor = 0, peak = 0, prepare = 0;
    std::size_t kept = 0, byArchive = 0;
};

// Runs this program again for one measurement and returns what it printed.
Reading MeasureInChild(const char* self, const std::string& mode, const Settings& settings) {
    const std::string archive = std::to_string(settings.archive);
    const std::string fresh = std::to_string(settings.fresh);
    const std::string threads = std::to_string(settings.threads);
    const std::string threshold = std::to_string(settings.threshold);
    const char* args[] = {self,          "--measure",     mode.c_str(),      archive.c_str(),
                          fresh.c_str(), threads.c_str(), threshold.c_str(), nullptr};
    int ends[2];
    if (::pipe(ends) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = 0;
    if (posix_spawn(&child, self, &actions, nullptr, const_cast<char**>(args), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Reading reading;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf %lf %zu %zu %lf", &reading.seconds, &reading.processor, &reading.peak,
                    &reading.kept, &reading.byArchive, &reading.prepare) != 6) {
        std::fprintf(stderr, "the %s measurement failed\n", mode.c_str());
        std::exit(1);
    }
    return reading;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (argc >= 2 && std::strcmp(argv[1], "--measure") == 0 && argc == 7) {
        settings.archive = std::strtoull(argv[3], nullptr, 10);
        settings.fresh = std::strtoull(argv[4], nullptr, 10);
        settings.threads = static_cast<unsigned>(std::atoi(argv[5]));
        settings.threshold = std::atof(argv[6]);
        return Measure(argv[2], settings);
    }
    if (argc > 1) settings.archive = std::strtoull(argv[1], nullptr, 10);
    if (argc > 2) settings.fresh = std::strtoull(argv[2], nullptr, 10);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    if (argc > 4) settings.threads = static_cast<unsigned>(std::max(1, std::atoi(argv[4])));
    if (argc > 5) settings.threshold = std::atof(argv[5]);

    std::printf("%zu new Chinese titles against an archive of %zu, threshold %.2f, %u thread(s), %d rounds\n",
                settings.fresh, settings.archive, settings.threshold, settings.threads, rounds);
    std::vector<double> full, against, ratios, processorRatios, fullPeak, againstPeak, prepare;
    Reading last;
    for (int round = 0; round < rounds; ++round) {
        // Alternating which goes first, so that neither always meets the machine warmer.
        Reading f, a;
        if (round % 2 == 0) {
            f = MeasureInChild(argv[0], "full", settings);
            a = MeasureInChild(argv[0], "against", settings);
        } else {
            a = MeasureInChild(argv[0], "against", settings);
            f = MeasureInChild(argv[0], "full", settings);
        }
        std::printf("  round %d: full pass %.3f s (processor %.3f s, %.0f MiB), against the archive %.3f s "
                    "(processor %.3f s, %.0f MiB): %.3f of the time (%.3f of the processor time)\n",
                    round + 1, f.seconds, f.processor, f.peak, a.seconds, a.processor, a.peak, a.seconds / f.seconds,
                    a.processor / f.processor);
        std::fflush(stdout);
        full.push_back(f.seconds);
        against.push_back(a.seconds);
        ratios.push_back(a.seconds / f.seconds);
        processorRatios.push_back(a.processor / f.processor);
        fullPeak.push_back(f.peak);
        againstPeak.push_back(a.peak);
        prepare.push_back(a.prepare);
        last = a;
    }
    std::printf("full pass over %zu titles: median %.3f s, peak memory %.0f MiB\n", settings.archive + settings.fresh,
                Median(full), Median(fullPeak));
    std::printf("new titles against the archive: median %.3f s, peak memory %.0f MiB; %zu of %zu new titles kept, "
                "%zu removed by the archive\n",
                Median(against), Median(againstPeak), last.kept, settings.fresh, last.byArchive);
    std::printf("of which folding the archive and making its sketches: median %.3f s\n", Median(prepare));
    std::printf("time ratio against / full: median %.3f, of processor time %.3f (goal: under 0.2); peak memory "
                "ratio %.2f (goal: at most 1)\n",
                Median(ratios), Median(processorRatios), Median(againstPeak) / Median(fullPeak));
    return 0;
}
