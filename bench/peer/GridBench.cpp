// Times the product's pass (one thread) against the plain loop over the peer library on one
// generated list at one threshold, in alternating rounds, and prints a table row with the
// medians and the median of the rounds' ratios.
//
// Where the whole loop would take too long (--loop-turns N), only its first N turns run and
// its time is extrapolated: the time per scored pair of those turns times the number of pairs
// the whole pass scores when it compares every title still present, counted from the
// product's own removals. The row says so.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlainLoop.h"
#include "similarity/FixedThresholdPass.h"
#include "support/ListGenerator.h"

using namespace quenfold;

namespace {

struct Settings {
    lists::ListRecipe recipe;
    double threshold = 80.0;
    int rounds = 3;
    std::size_t loopTurns = 0;  // 0: the whole loop
    bench::PeerDistance distance = bench::PeerDistance::Levenshtein;
    bool header = false;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Returns the number of pairs a pass that compares each kept title with every later title
// still present scores: a title is compared with every kept title before it up to the one
// that removes it.
std::uint64_t PairsOfWholePass(const PassResult& result, std::size_t n) {
    std::vector<std::size_t> keptBefore(n + 1, 0);  // kept titles among 0 .. k - 1
    std::vector<char> kept(n, 0);
    for (const std::size_t k : result.kept) kept[k] = 1;
    for (std::size_t k = 0; k < n; ++k) keptBefore[k + 1] = keptBefore[k] + kept[k];
    std::uint64_t pairs = 0;
    for (const std::size_t k : result.kept) pairs += keptBefore[k];
    for (const Removal& removal : result.removals) pairs += keptBefore[removal.keptBy] + 1;
    return pairs;
}

std::string Grouped(std::size_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) grouped += ',';
        grouped += digits[k];
    }
    return grouped;
}

std::string Time(double seconds) {
    char text[32];
    if (seconds >= 100) {
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    } else if (seconds >= 1) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds >= 0.01) {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    } else {
        std::snprintf(text, sizeof text, "%.4f s", seconds);
    }
    return text;
}

bool ParseArguments(int argc, char** argv, Settings& settings) {
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--header") {
            settings.header = true;
            continue;
        }
        const char* value = a + 1 < argc ? argv[++a] : nullptr;
        if (value == nullptr) return false;
        if (arg == "--list") {
            if (!lists::SetListKind(value, settings.recipe)) return false;
        } else if (arg == "--n") {
            settings.recipe.count = std::strtoull(value, nullptr, 10);
        } else if (arg == "--seed") {
            settings.recipe.seed = std::strtoull(value, nullptr, 10);
        } else if (arg == "--threshold") {
            settings.threshold = std::atof(value);
        } else if (arg == "--rounds") {
            settings.rounds = std::max(1, std::atoi(value));
        } else if (arg == "--loop-turns") {
            settings.loopTurns = std::strtoull(value, nullptr, 10);
        } else if (arg == "--distance") {
            if (std::strcmp(value, "osa") == 0) {
                settings.distance = bench::PeerDistance::OptimalAlignment;
            } else if (std::strcmp(value, "levenshtein") == 0) {
                settings.distance = bench::PeerDistance::Levenshtein;
            } else {
                return false;
            }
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
        std::fprintf(stderr,
                     "usage: quenfold_grid [--header] [--list zh|en|mixed|four|long-zh|long-en] [--n N] [--seed S]\n"
                     "       [--threshold T] [--rounds R] [--loop-turns N] [--distance levenshtein|osa]\n");
        return 2;
    }
    if (settings.header) {
        std::printf("| list | titles | threshold | product, one thread | plain loop | loop / product | kept (product, "
                    "loop) |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---|\n");
        return 0;
    }
    const TitleList titles = lists::GenerateTitleList(settings.recipe);
    const Threshold threshold = settings.threshold;
    PassOptions options;
    options.threads = 1;

    std::vector<double> productTimes;
    std::vector<double> loopTimes;
    std::vector<double> ratios;
    PassResult product;
    bench::PlainLoopResult loop;
    std::uint64_t wholePairs = 0;
    if (settings.loopTurns != 0) {
        PassOptions counting = options;
        counting.recordRemovals = true;
        wholePairs = PairsOfWholePass(RunFixedThresholdPass(titles, threshold, counting), titles.size());
    }
    for (int round = 0; round < settings.rounds; ++round) {
        // Alternating which goes first, so that neither always meets the machine as the
        // other left it.
        double productTime = 0;
        double loopTime = 0;
        for (int half = 0; half < 2; ++half) {
            if ((half == 0) == (round % 2 == 0)) {
                const auto start = std::chrono::steady_clock::now();
                product = RunFixedThresholdPass(titles, threshold, options);
                productTime = Seconds(start);
            } else {
                const auto start = std::chrono::steady_clock::now();
                loop = bench::RunPlainLoop(titles, threshold, settings.distance, settings.loopTurns);
                loopTime = Seconds(start);
                if (!loop.complete) {
                    loopTime *= static_cast<double>(wholePairs) /
                                static_cast<double>(std::max<std::uint64_t>(1, loop.comparisons));
                }
            }
        }
        productTimes.push_back(productTime);
        loopTimes.push_back(loopTime);
        ratios.push_back(loopTime / productTime);
    }
    std::string kept = Grouped(product.kept.size()) + ", ";
    kept += loop.complete ? Grouped(loop.kept.size()) : "(partial run)";
    std::string loopCell = Time(Median(loopTimes));
    if (!loop.complete) loopCell += " (extrapolated from " + Grouped(loop.turns) + " turns)";
    std::printf("| %s | %s | %g | %s | %s | %.1f | %s |\n", std::string(lists::ListKindName(settings.recipe)).c_str(),
                Grouped(titles.size()).c_str(), settings.threshold, Time(Median(productTimes)).c_str(),
                loopCell.c_str(), Median(ratios), kept.c_str());
    return 0;
}
