// Times the removal pass on a generated list: the fast fixed-threshold pass, the window's
// pass (threshold read per comparison) and the reference, on the same input in the same
// run, and checks that they keep the same titles.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "support/ListGenerator.h"

using namespace quenfold;

namespace {

// Defaults for a run with no flags: 10000 Chinese titles at threshold 80 on one thread. The two
// limits keep the slower passes off large lists, so a run at 100000 titles times only the fast
// pass unless the limits are raised.
struct Settings {
    std::size_t count = 10000;
    lists::ListRecipe recipe;  // the count is set from `count`
    double threshold = 80.0;
    unsigned threads = 1;
    CandidateSearch search = CandidateSearch::Automatic;
    std::size_t referenceLimit = 10000;  // run the reference only up to this size
    std::size_t windowLimit = 20000;     // run the window's pass only up to this size
};

// Resets the peak resident memory of the process, so the next reading covers one stage.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Returns the peak resident memory since the last reset, in MiB.
double PeakMemoryMiB() {
    // VmHWM is reported in kB, so the value after the 6-character label is divided by 1024; a
    // status file without that line reads as 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

// The steady clock is used because it never jumps with wall-clock changes, so the difference is
// the elapsed time of the action alone.
double Seconds(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every flag takes exactly one value. A flag at the end with no value, or an unknown flag, makes
// the parse fail and main print the usage. Numbers are not checked: strtoull and atoi turn text
// that is not a number into 0.
bool ParseArguments(int argc, char** argv, Settings& settings) {
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const char* value = a + 1 < argc ? argv[a + 1] : nullptr;
        if (value == nullptr) return false;
        ++a;
        if (arg == "--n") {
            settings.count = std::strtoull(value, nullptr, 10);
        } else if (arg == "--language") {
            if (!lists::SetListKind(value, settings.recipe)) return false;
        } else if (arg == "--threshold") {
            settings.threshold = std::atof(value);
        } else if (arg == "--threads") {
            settings.threads = static_cast<unsigned>(std::atoi(value));
        } else if (arg == "--search") {
            // Any --search value other than scan or index, including a misspelling, falls back to
            // Automatic without an error.
            settings.search = std::strcmp(value, "scan") == 0    ? CandidateSearch::ScanOnly
                              : std::strcmp(value, "index") == 0 ? CandidateSearch::IndexWherePossible
                                                                 : CandidateSearch::Automatic;
        } else if (arg == "--reference-limit") {
            settings.referenceLimit = std::strtoull(value, nullptr, 10);
        } else if (arg == "--window-limit") {
            settings.windowLimit = std::strtoull(value, nullptr, 10);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseArguments(argc, argv, settings)) {
        std::fprintf(stderr, "usage: quenfold_bench [--n N] [--language zh|en|mixed|four|long-zh|long-en] [--threshold "
                             "T] [--threads J]\n"
                             "       [--search auto|scan|index] [--reference-limit N] [--window-limit N]\n");
        return 2;
    }
    TitleList titles;
    const double generation = Seconds([&] {
        // The recipe is copied so the count from --n is applied without changing the kind that
        // --language set in the settings.
        lists::ListRecipe recipe = settings.recipe;
        recipe.count = settings.count;
        titles = lists::GenerateTitleList(recipe);
    });
    std::size_t units = 0;
    for (const Title& title : titles) units += title.size();
    std::printf("list: %zu titles (%s), %.1f units on average, threshold %.2f, %u thread(s) (generated in %.2f s)\n",
                titles.size(), std::string(lists::ListKindName(settings.recipe)).c_str(),
                titles.empty() ? 0.0 : static_cast<double>(units) / static_cast<double>(titles.size()),
                settings.threshold, settings.threads, generation);
    // Read before any reset, so this peak covers the generation and the list it left resident, and
    // is reported as the list alone.
    const double baseMemory = PeakMemoryMiB();

    PassOptions options;
    options.threads = settings.threads;
    options.search = settings.search;
    PassResult fast;
    // The reset brings the peak down to the memory resident now, so the reading after the pass
    // still includes the list; compare it with baseMemory to see what the pass added.
    ResetPeakMemory();
    const double fastSeconds = Seconds([&] { fast = RunFixedThresholdPass(titles, settings.threshold, options); });
    const double fastMemory = PeakMemoryMiB();
    TitleList fastKept;
    // The fast pass returns indices into `titles`. Turning them back into titles, in the order
    // returned, lets the other passes, which return titles, be compared by content and order.
    for (const std::size_t k : fast.kept) fastKept.push_back(titles[k]);
    std::printf("fast pass:      %12llu pairs examined  %9.3f s  %8.2f ns/pair  kept %zu  peak memory %.0f MiB"
                " (list alone %.0f MiB)\n",
                static_cast<unsigned long long>(fast.comparisons), fastSeconds,
                fast.comparisons == 0 ? 0.0 : fastSeconds * 1e9 / static_cast<double>(fast.comparisons),
                fast.kept.size(), fastMemory, baseMemory);

    bool allIdentical = true;
    bool anyChecked = false;
    // Kept lists count as identical only when they hold the same titles in the same order. The
    // speed ratio divides this pass's time by the fast pass's: 2.0 s against 0.5 s prints 4.0x.
    const auto compare = [&](const char* name, std::uint64_t pairs, double seconds, const TitleList& kept) {
        const bool identical = kept == fastKept;
        allIdentical = allIdentical && identical;
        anyChecked = true;
        std::printf("%-15s %12llu pairs compared  %9.3f s  %8.2f ns/pair  kept %zu  fast pass %.1fx faster  %s\n", name,
                    static_cast<unsigned long long>(pairs), seconds,
                    pairs == 0 ? 0.0 : seconds * 1e9 / static_cast<double>(pairs), kept.size(), seconds / fastSeconds,
                    identical ? "identical kept titles" : "KEPT TITLES DIFFER");
    };
    const Threshold threshold = settings.threshold;
    if (titles.size() <= settings.windowLimit) {
        std::uint64_t pairs = 0;
        TitleList kept;
        const double seconds = Seconds([&] {
            // The window's pass asks for the threshold through a callable on each comparison, so
            // counting the calls gives the number of pairs it compared.
            kept = DropNearDuplicates(titles,
                                      [&] {
                                          ++pairs;
                                          return threshold;
                                      },
                                      {});
        });
        compare("window's pass:", pairs, seconds, kept);
    }
    if (titles.size() <= settings.referenceLimit) {
        std::uint64_t pairs = 0;
        TitleList kept;
        const double seconds = Seconds([&] {
            kept = ReferenceDropNearDuplicates(titles,
                                               [&] {
                                                   ++pairs;
                                                   return threshold;
                                               },
                                               {});
        });
        compare("reference pass:", pairs, seconds, kept);
    }
    // When neither slower pass ran, nothing was checked, allIdentical stays true and the run exits
    // 0.
    if (!anyChecked) {
        std::printf("no other pass at this size (limits: window %zu, reference %zu titles)\n", settings.windowLimit,
                    settings.referenceLimit);
    }
    // Exit status 1 tells a script that at least one pass kept different titles from the fast
    // pass.
    return allIdentical ? 0 : 1;
}
