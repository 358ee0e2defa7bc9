// Cost of one compared pair: the engine's scorer against a fuzzy-matching library's cached
// scorers (Levenshtein and OSA, each given the same distance limit as a cut-off) on the same
// pairs. Short English titles at low thresholds (where no filter prunes), short Chinese ones,
// and long English
// and Chinese titles (500 to 3,000 units) at thresholds from 10 to 95. Each row is timed in
// alternating rounds; the medians are printed with their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "similarity/CachedScorer.h"
#include "similarity/DistanceLimit.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/TitleSketch.h"
#include "similarity/VectorUnits.h"
#include "support/ListGenerator.h"

#if defined(QUENFOLD_WITH_PEER)
#include <rapidfuzz/distance/Levenshtein.hpp>
#include <rapidfuzz/distance/OSA.hpp>
#endif

using namespace quenfold;

namespace {

// A set of pairs: every kept title against the later titles of its window.
struct PairSet {
    const char* name;
    // Titles already folded to ASCII lower case, so neither the engine nor the peers fold them
    // while being timed.
    TitleList titles;  // folded
    // Only titles 0 .. keptCount - 1 act as kept titles; Walk stops at the smaller of this and the
    // list's size.
    std::size_t keptCount;
    // The number of later titles each kept title is compared with. With 3,000 titles, 300 kept and
    // a window of 2,000, every kept title gets exactly 2,000 pairs, which is 600,000 per row.
    std::size_t window;
};

// splitmix64, fixed on every platform.
struct Random {
    // The seed is set directly, and the same seed gives the same sequence, so the generated long
    // titles are the same on every run.
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces by modulo, so n must not be zero; Below(4) yields 0 to 3.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
};

// Takes the list by value and folds each title in place.
TitleList Folded(TitleList titles) {
    for (Title& title : titles) title = FoldAsciiCase(title);
    return titles;
}

// Long titles of 500 to 3,000 units made of generated headlines, 30 % of them an earlier one
// with edits on about 1 % of its units.
TitleList LongTitles(lists::ListLanguage language, std::size_t count) {
    // The headlines the long titles are built from. next walks them in order and wraps around at
    // the list's end.
    const TitleList pieces = lists::GenerateTitleList({40000, language, 0.0, 7});
    Random random{99};
    TitleList titles;
    std::size_t next = 0;
    while (titles.size() < count) {
        // Below(10) < 3 is three chances in ten. The first title is always fresh, since there is
        // nothing yet to copy.
        if (!titles.empty() && random.Below(10) < 3) {
            Title title = titles[random.Below(titles.size())];
            // One edit per hundred units, plus one: a 1,500-unit copy gets 16 edits.
            const std::size_t edits = 1 + title.size() / 100;
            for (std::size_t e = 0; e < edits; ++e) {
                // pos stays below size - 1, so the swap's pos + 1 is in range.
                const std::size_t pos = random.Below(title.size() - 1);
                // Four kinds of edit, equally likely: replace a unit, insert a copied unit, delete
                // a unit, or swap a unit with the next one.
                switch (random.Below(4)) {
                    case 0: title[pos] = title[random.Below(title.size())]; break;
                    case 1:
                        title.insert(title.begin() + static_cast<std::ptrdiff_t>(pos),
                                     title[random.Below(title.size())]);
                        break;
                    case 2: title.erase(pos, 1); break;
                    default: std::swap(title[pos], title[pos + 1]); break;
                }
            }
            titles.push_back(title);
            continue;
        }
        // The target length is 500 to 3,000 units, since Below(2501) returns 0 to 2,500.
        const std::size_t length = 500 + random.Below(2501);
        Title title;
        while (title.size() < length) {
            // The separator between pieces is the list language's own punctuation.
            if (!title.empty()) title += language == lists::ListLanguage::English ? u". " : u"。";
            title += pieces[next++ % pieces.size()];
        }
        // Cuts the last piece so the title has exactly the target length.
        title.resize(length);
        titles.push_back(title);
    }
    return titles;
}

struct Tally {
    // Pairs the compare callback was called for.
    std::uint64_t pairs = 0;
    // Pairs whose distance came within their limit.
    std::uint64_t reached = 0;
};

double Seconds(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Walks the pairs of the set, calling compare(keptIndex, laterIndex, kmax) -> reached.
template <typename Prepare, typename Compare>
Tally Walk(const PairSet& set, Threshold threshold, DistanceLimits& limits, Prepare prepare, Compare compare) {
    Tally tally;
    for (std::size_t i = 0; i < set.keptCount && i < set.titles.size(); ++i) {
        prepare(i);
        // The window stops at the list's end. For example, kept title 0 with a window of 2,000 is
        // compared with titles 1 .. 2,000.
        const std::size_t end = std::min(set.titles.size(), i + 1 + set.window);
        for (std::size_t k = i + 1; k < end; ++k) {
            // kmax comes from the threshold and the longer title's length, so the engine and the
            // peers get the same limit for each pair.
            const auto maxLen = static_cast<std::int32_t>(std::max(set.titles[i].size(), set.titles[k].size()));
            const std::int32_t kmax = limits.Get(threshold, maxLen);
            ++tally.pairs;
            if (compare(i, k, kmax)) ++tally.reached;
        }
    }
    return tally;
}

// Sorts a copy. For an even count it returns the upper of the two middle values. It needs at least
// one value, which the minimum of one round guarantees.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Options {
    int rounds = 5;
    // The widest units the machine offers, unless --units names others.
    VectorUnits units = BestVectorUnits();
    bool levenshtein = true;  // time the peer's Levenshtein scorer
    bool osa = true;          // and its OSA scorer
};

// Builds one row. Sketches, the scorer and the workspace are made once and shared by all rounds.
// Each round then times the engine and each chosen peer, and the row prints median nanoseconds per
// pair.
void RunRow(const PairSet& set, double thresholdValue, const Options& options) {
    const Threshold threshold = thresholdValue;
    DistanceLimits limits;
    std::vector<TitleSketch> sketches;
    // Sketches are made outside the timed runs, so their cost is not in the engine's time.
    for (const Title& title : set.titles) sketches.push_back(SketchOf(title));
    CachedScorer scorer;
    ScorerWorkspace workspace(options.units);

    // The engine compares a kept title's candidates in batches of 32, as the passes do.
    std::vector<double> product;
    Tally productTally;
    std::vector<LaterComparison> batch;
    // Walk's own tally is discarded here. The compare callback returns false and counts into
    // productTally itself, because distances are known only after a batch is scored.
    const auto runProduct = [&] {
        product.push_back(Seconds([&] {
            productTally = {};
            // Scores the pending batch against the scorer's current kept title and counts the
            // pairs within their limit.
            const auto flush = [&] {
                scorer.BoundedDistances(batch, workspace);
                for (const LaterComparison& c : batch) productTally.reached += c.distance <= c.kmax;
                batch.clear();
            };
            Walk(
                set, threshold, limits,
                [&](std::size_t i) {
                    // Flushing before Reset ensures the pending pairs are scored against the kept
                    // title they were queued for.
                    flush();
                    scorer.Reset(set.titles[i]);
                },
                [&](std::size_t, std::size_t k, std::int32_t kmax) {
                    ++productTally.pairs;
                    // The distance field starts at 0 and is filled in by BoundedDistances.
                    batch.push_back({set.titles[k], &sketches[k], kmax, 0});
                    if (batch.size() == 32) flush();
                    return false;
                });
            // Scores the final kept title's last, partly filled batch.
            flush();
        }));
    };
#if defined(QUENFOLD_WITH_PEER)
    std::vector<double> levenshtein;
    std::vector<double> osa;
    Tally levenshteinTally;
    Tally osaTally;
    // The null pointer only carries the scorer type. A cached scorer is built for each kept title
    // inside the timed run, as the engine's Reset is.
    const auto runPeer = [&](auto* tag, std::vector<double>& times, Tally& tally) {
        using Scorer = std::remove_pointer_t<decltype(tag)>;
        std::vector<Scorer> cached;
        times.push_back(Seconds([&] {
            tally = Walk(
                set, threshold, limits,
                [&](std::size_t i) {
                    cached.clear();
                    cached.emplace_back(set.titles[i]);
                },
                [&](std::size_t, std::size_t k, std::int32_t kmax) {
                    // Only pairs whose returned distance is within kmax count as reached.
                    return cached.back().distance(set.titles[k], static_cast<std::size_t>(kmax)) <=
                           static_cast<std::size_t>(kmax);
                });
        }));
    };
#endif
    // The engine and the peers take turns within each round, so a drift in the machine's speed
    // affects all of them alike.
    for (int r = 0; r < options.rounds; ++r) {
        runProduct();
#if defined(QUENFOLD_WITH_PEER)
        if (options.levenshtein) {
            runPeer(static_cast<rapidfuzz::CachedLevenshtein<char16_t>*>(nullptr), levenshtein, levenshteinTally);
        }
        if (options.osa) runPeer(static_cast<rapidfuzz::CachedOSA<char16_t>*>(nullptr), osa, osaTally);
#endif
    }
    // The engine's pair count divides every median; the peers walk the same pairs through the same
    // Walk.
    const double pairs = static_cast<double>(productTally.pairs);
    const double productNs = Median(product) * 1e9 / pairs;
    std::printf("%-22s %5.0f %9llu %9llu %10.1f", set.name, thresholdValue,
                static_cast<unsigned long long>(productTally.pairs),
                static_cast<unsigned long long>(productTally.reached), productNs);
#if defined(QUENFOLD_WITH_PEER)
    if (options.levenshtein) {
        const double levenshteinNs = Median(levenshtein) * 1e9 / pairs;
        // The ratio is the peer's time over the engine's: 150 ns against 50 ns prints 3.00x, and
        // any value above 1 means the engine was faster.
        std::printf(" %12.1f %6.2fx", levenshteinNs, levenshteinNs / productNs);
    } else {
        std::printf(" %12s %7s", "-", "-");
    }
    if (options.osa) {
        const double osaNs = Median(osa) * 1e9 / pairs;
        std::printf(" %10.1f %6.2fx", osaNs, osaNs / productNs);
    }
#endif
    std::printf("\n");
    std::fflush(stdout);
}

// Reads comma-separated numbers. For "10,30", strtod reads 10 and stops at the comma, p moves past
// it to "30", and the string's end ends the loop.
std::vector<double> ParseThresholds(const char* text) {
    std::vector<double> values;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string only;
    std::vector<double> shortThresholds{10, 30, 50, 70};
    std::vector<double> chineseThresholds{30, 50, 70, 80, 90};
    std::vector<double> longThresholds{10, 30, 50, 70, 80, 90, 95};
    // Options come in pairs, so a last option without a value is ignored.
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string arg = argv[a];
        if (arg == "--rounds") {
            options.rounds = std::max(1, std::atoi(argv[a + 1]));
        } else if (arg == "--units") {
            const std::string units = argv[a + 1];
            // Any value other than none or avx2 selects AVX-512.
            options.units = units == "none"   ? VectorUnits::None
                            : units == "avx2" ? VectorUnits::Avx2
                                              : VectorUnits::Avx512;
        } else if (arg == "--peers") {
            const std::string peers = argv[a + 1];
            // Substring tests: "lev,osa" turns both peers on, and "none" turns both off.
            options.levenshtein = peers.find("lev") != std::string::npos;
            options.osa = peers.find("osa") != std::string::npos;
        } else if (arg == "--set") {
            only = argv[a + 1];
        } else if (arg == "--thresholds") {
            // One list replaces the thresholds of all three groups of sets.
            shortThresholds = longThresholds = chineseThresholds = ParseThresholds(argv[a + 1]);
        } else {
            std::fprintf(stderr,
                         "usage: quenfold_kernel_bench [--rounds R] [--set short|short-zh|long-en|long-zh] "
                         "[--thresholds T,T,...]\n"
                         "                             [--peers lev,osa|lev|osa|none] [--units none|avx2|avx512]\n");
            return 2;
        }
    }

    // The short sets use 300 kept titles, each against the next 2,000, for 600,000 pairs per row.
    // The long sets use 150 titles with a window of 150, which covers all 11,175 pairs among them.
    const PairSet sets[] = {
        {"short English", Folded(lists::GenerateTitleList({3000, lists::ListLanguage::English, 0.3, 3})), 300, 2000},
        {"short Chinese", Folded(lists::GenerateTitleList({3000, lists::ListLanguage::Chinese, 0.3, 3})), 300, 2000},
        {"long English", Folded(LongTitles(lists::ListLanguage::English, 150)), 150, 150},
        {"long Chinese", Folded(LongTitles(lists::ListLanguage::Chinese, 150)), 150, 150},
    };
    const char* keys[] = {"short", "short-zh", "long-en", "long-zh"};
    // Indexed by the enum's value, so its order must follow VectorUnits' None, Avx2, Avx512.
    const char* unitNames[] = {"none", "AVX2", "AVX-512"};
    std::printf("ns per compared pair, median of %d alternating rounds; engine's vector units: %s\n", options.rounds,
                unitNames[static_cast<int>(AvailableVectorUnits(options.units))]);
    std::printf("%-22s %5s %9s %9s %10s", "pairs", "t", "pairs", "reached", "engine");
#if defined(QUENFOLD_WITH_PEER)
    std::printf(" %12s %7s %10s %7s", "Levenshtein", "ratio", "OSA", "ratio");
#endif
    std::printf("\n");
    for (std::size_t s = 0; s < 4; ++s) {
        // --set runs one set, chosen by its key; without it, all four run.
        if (!only.empty() && only != keys[s]) continue;
        // Set 0 uses the short thresholds, set 1 the Chinese ones, and sets 2 and 3 the long ones.
        const std::vector<double>& thresholds = s == 0 ? shortThresholds : s == 1 ? chineseThresholds : longThresholds;
        for (const double t : thresholds) RunRow(sets[s], t, options);
    }
    return 0;
}
