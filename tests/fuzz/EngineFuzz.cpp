// libFuzzer target: the fast engine against the reference on lists made from the input.
//
// The input's first bytes choose the size of the list, its alphabet, the threshold and the
// number of threads; the rest become titles (a 0xFF byte ends one). Short lists are checked
// pair by pair and against the literal reference pass. Longer lists grow from those titles
// by edits drawn from a generator seeded with the input, so that they reach the thresholds
// where the candidate index and the threads engage; the longest are checked against a plain
// scan of every pair with the scorer and distance limits that the short lists prove equal
// to the reference.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "similarity/ArchivePass.h"
#include "similarity/CachedScorer.h"
#include "similarity/DistanceLimit.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/ExactRatio.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/Threshold.h"
#include "support/RandomTitles.h"

using namespace quenfold;

namespace {

// Reads the input byte by byte; zeros once it is used up.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    bool Done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

enum class Alphabet { FewLetters, Ascii, Cjk, CjkAndAscii, Astral, AnyUnit, Everything, kCount };

// Appends the units one byte stands for in the alphabet (two for an astral character).
void AppendUnits(Title& title, Alphabet alphabet, std::uint8_t byte, std::uint8_t second) {
    switch (alphabet) {
        case Alphabet::FewLetters: {
            // Few letters in both cases: swap chains and case folding.
            const unsigned letter = byte % 12u;
            title.push_back(static_cast<char16_t>((letter < 6 ? u'a' : u'A') + letter % 6));
            return;
        }
        case Alphabet::Ascii: title.push_back(static_cast<char16_t>(0x20 + byte % 95u)); return;
        case Alphabet::Cjk: title.push_back(static_cast<char16_t>(0x4E00 + byte % 64u)); return;
        case Alphabet::CjkAndAscii:
            title.push_back(byte < 96 ? static_cast<char16_t>(u'a' + byte % 16u)
                                      : static_cast<char16_t>(0x4E00 + byte % 48u));
            return;
        case Alphabet::Astral: {
            if (byte % 8u == 0) {
                title.push_back(u'x');
                return;
            }
            // Characters that share their high half: a pair may half match another.
            const char32_t character = 0x1F600 + byte % 40u + (byte % 3u == 0 ? 0x400u : 0u);
            title.push_back(static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)));
            title.push_back(static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
            return;
        }
        case Alphabet::AnyUnit: title.push_back(static_cast<char16_t>(byte << 8 | second)); return;
        case Alphabet::Everything:
            AppendUnits(title, static_cast<Alphabet>(second % 6u), byte, static_cast<std::uint8_t>(second * 31u));
            return;
        case Alphabet::kCount: break;
    }
}

Threshold ReadThreshold(ByteReader& in) {
    const std::uint8_t kind = in.Next() % 8u;
    if (kind == 0) return Threshold{};
    if (kind == 1) {
        // Any double at all: negative, above 100, infinite, not a number, subnormal.
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits = bits << 8 | in.Next();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const unsigned hundredths = (unsigned{in.Next()} << 8 | in.Next()) % 10001u;  // 0 to 100.00
    return ThresholdFromHundredths(hundredths);
}

// The score of two titles as the engine computes it, from the scorer's distance.
double FastScore(const CachedScorer& scorer, TitleView keptTitle, const Title& foldedLater,
                 ScorerWorkspace& workspace) {
    const auto maxLen = static_cast<std::int32_t>(std::max(keptTitle.size(), foldedLater.size()));
    if (maxLen == 0) return ScoreFromRatio(1.0);
    return ScoreFromRatio(RatioFromDistance(scorer.Distance(foldedLater, workspace), maxLen));
}

// Returns whether the later title's score against the scorer's title reaches the threshold,
// by the scorer's bounded distance and the largest distance that reaches it.
bool FastReaches(const CachedScorer& scorer, std::size_t keptLength, const Title& foldedLater,
                 const TitleSketch& laterSketch, const Threshold& threshold, ScorerWorkspace& workspace) {
    const auto maxLen = static_cast<std::int32_t>(std::max(keptLength, foldedLater.size()));
    const std::int32_t kmax = MaxDistanceReaching(threshold, maxLen);
    return scorer.BoundedDistance(foldedLater, laterSketch, kmax, workspace) <= kmax;
}

// The pass walked plainly: every pair in turn, the threshold read before each comparison.
TitleList ScanPass(const TitleList& titles, const ThresholdSource& threshold, const KeptTitleSink& sink) {
    TitleList folded;
    std::vector<TitleSketch> sketches;
    for (const Title& title : titles) {
        folded.push_back(FoldAsciiCase(title));
        sketches.push_back(SketchOf(folded.back()));
    }
    std::vector<char> removed(titles.size(), 0);
    CachedScorer scorer;
    ScorerWorkspace workspace;
    TitleList kept;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (removed[i]) continue;
        scorer.Reset(folded[i]);
        for (std::size_t j = i + 1; j < titles.size(); ++j) {
            if (removed[j]) continue;
            const Threshold limit = threshold();
            if (FastReaches(scorer, folded[i].size(), folded[j], sketches[j], limit, workspace)) removed[j] = 1;
        }
        kept.push_back(titles[i]);
        if (sink) sink(titles[i]);
    }
    return kept;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

// Checks the scorer and the distance limits against the literal measure on every pair of a
// short list: the pieces the scan of long lists is made of.
void CheckPairs(const TitleList& titles, const Threshold& threshold) {
    CachedScorer scorer;
    ScorerWorkspace workspace;
    for (const Title& a : titles) {
        scorer.Reset(FoldAsciiCase(a));
        for (const Title& b : titles) {
            const Title foldedB = FoldAsciiCase(b);
            const std::int32_t distance = EditDistance(FoldAsciiCase(a), foldedB);
            Require(scorer.Distance(foldedB, workspace) == distance);
            const double score = SimilarityRatio(a, b, true) * 100;
            Require(FastScore(scorer, a, foldedB, workspace) == score);
            Require(FastReaches(scorer, a.size(), foldedB, SketchOf(foldedB), threshold, workspace) ==
                    ReachesThreshold(score, threshold));
            const auto maxLen = static_cast<std::int32_t>(std::max(a.size(), b.size()));
            for (std::int32_t kmax = -1; kmax <= maxLen; kmax += 1 + kmax / 4) {
                const std::int32_t bounded = scorer.BoundedDistance(foldedB, SketchOf(foldedB), kmax, workspace);
                Require(distance <= kmax ? bounded == distance : bounded > kmax);
            }
        }
    }
}

// Checks the fixed-threshold pass with its options against the expected kept titles, and
// every removal it records against the literal measure.
void CheckFixedPass(const TitleList& titles, Threshold threshold, const TitleList& expected, unsigned threads,
                    CandidateSearch search) {
    PassOptions options;
    options.threads = threads;
    options.search = search;
    options.recordRemovals = true;
    const PassResult result = RunFixedThresholdPass(titles, threshold, options);
    Require(result.kept.size() == expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) Require(titles[result.kept[k]] == expected[k]);
    Require(result.removals.size() == titles.size() - expected.size());
    for (const Removal& removal : result.removals) {
        Require(removal.keptBy < removal.removed && removal.removed < titles.size());
        Require(std::binary_search(result.kept.begin(), result.kept.end(), removal.keptBy));
        const double score = SimilarityRatio(titles[removal.keptBy], titles[removal.removed], true) * 100;
        Require(removal.score == score && ReachesThreshold(score, threshold));
    }
}

// A threshold that changes between turns, as the window's may: `first` and `second` take
// turns every `period` kept titles.
class ChangingThreshold {
public:
    ChangingThreshold(Threshold first, Threshold second, unsigned period)
        : first_(first), second_(second), period_(period) {}
    Threshold operator()() const { return (kept_ / period_) % 2 == 0 ? first_ : second_; }
    void Kept() { ++kept_; }

private:
    Threshold first_;
    Threshold second_;
    unsigned period_;
    std::size_t kept_ = 0;
};

// The list cut in two, the first part as the archive of the second: the pass against it
// must be its literal reference, removal for removal and score for score.
void CheckArchivePass(const TitleList& titles, Threshold threshold, unsigned threads, std::uint64_t seed) {
    const auto cut = static_cast<std::ptrdiff_t>(seed % (titles.size() + 1));
    const TitleList archive(titles.begin(), titles.begin() + cut);
    const TitleList input(titles.begin() + cut, titles.end());
    const ArchivePassResult expected = ReferencePassAgainstArchive(archive, input, threshold);
    PassOptions options;
    options.threads = threads;
    options.recordRemovals = true;
    const ArchivePassResult result = RunPassAgainstArchive(archive, input, threshold, options);
    Require(result.kept == expected.kept);
    Require(result.byArchive.size() == expected.byArchive.size() && result.byInput.size() == expected.byInput.size());
    for (std::size_t m = 0; m < expected.byArchive.size(); ++m) {
        Require(result.byArchive[m].input == expected.byArchive[m].input);
        Require(result.byArchive[m].archive == expected.byArchive[m].archive);
        Require(result.byArchive[m].score == expected.byArchive[m].score);
    }
    for (std::size_t r = 0; r < expected.byInput.size(); ++r) {
        Require(result.byInput[r].removed == expected.byInput[r].removed);
        Require(result.byInput[r].keptBy == expected.byInput[r].keptBy);
        Require(result.byInput[r].score == expected.byInput[r].score);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    ByteReader in(data, size);
    const std::uint8_t shape = in.Next();
    // 0 to 5: short; 6: a few hundred titles; 7: past where the threads engage.
    const unsigned sizeClass = shape % 8u;
    const auto alphabet = static_cast<Alphabet>((shape >> 3) % static_cast<unsigned>(Alphabet::kCount));
    const Threshold threshold = ReadThreshold(in);
    const Threshold second = ReadThreshold(in);
    const std::uint8_t settings = in.Next();
    const unsigned threads = 1 + settings % 4u;
    const unsigned period = 1 + (settings >> 2) % 16u;

    TitleList titles(1);
    while (!in.Done() && titles.size() <= 64) {
        const std::uint8_t byte = in.Next();
        if (byte == 0xFF) {
            titles.emplace_back();
        } else {
            AppendUnits(titles.back(), alphabet, byte,
                        alphabet == Alphabet::AnyUnit || alphabet == Alphabet::Everything ? in.Next() : 0);
        }
    }
    std::uint64_t seed = 1469598103934665603ull;  // FNV-1a of the whole input
    for (std::size_t k = 0; k < size; ++k) seed = (seed ^ data[k]) * 1099511628211ull;
    const lists::UnitSource units = [alphabet](Title& title, std::uint8_t byte, std::uint8_t second) {
        AppendUnits(title, alphabet, byte, second);
    };
    if (sizeClass == 6) lists::GrowList(titles, 65 + seed % 236, seed, units);
    if (sizeClass == 7) lists::GrowList(titles, 4096 + seed % 512, seed, units);

    // A fixed threshold, then one that changes between turns.
    ChangingThreshold changing(threshold, second, period);
    const ThresholdSource fixedSource = [&] { return threshold; };
    const ThresholdSource changingSource = [&] { return changing(); };
    const KeptTitleSink countKept = [&](const Title&) { changing.Kept(); };
    TitleList expected;
    TitleList expectedChanging;
    if (sizeClass < 7) {
        if (sizeClass < 6) CheckPairs(titles, threshold);
        expected = ReferenceDropNearDuplicates(titles, fixedSource, {});
        expectedChanging = ReferenceDropNearDuplicates(titles, changingSource, countKept);
    } else {
        expected = ScanPass(titles, fixedSource, {});
        expectedChanging = ScanPass(titles, changingSource, countKept);
    }
    changing = ChangingThreshold(threshold, second, period);
    Require(DropNearDuplicates(titles, changingSource, countKept) == expectedChanging);
    Require(DropNearDuplicates(titles, threshold) == expected);
    CheckFixedPass(titles, threshold, expected, threads, CandidateSearch::Automatic);
    CheckFixedPass(titles, threshold, expected, 1, CandidateSearch::IndexWherePossible);
    CheckFixedPass(titles, threshold, expected, 1, CandidateSearch::WindowsWherePossible);
    CheckFixedPass(titles, threshold, expected, 1, CandidateSearch::LengthScanOnly);
    if (sizeClass < 7) CheckArchivePass(titles, threshold, threads, seed);
    return 0;
}
