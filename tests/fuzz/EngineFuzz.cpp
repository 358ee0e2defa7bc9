// libFuzzer target: the engine against the reference on titles made from the input. The first
// byte picks the alphabet width, the rest become code units; a 0xFF byte ends a title.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "similarity/CachedScorer.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/Threshold.h"

using namespace quenfold;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned width = 2 + data[0] % 6;  // small alphabets provoke swap chains
    const Threshold threshold = data[1] % 9 == 0 ? Threshold{} : Threshold{ThresholdFromHundredths(1 + data[1] * 39)};
    TitleList titles(1);
    for (std::size_t k = 2; k < size && titles.size() <= 64; ++k) {
        if (data[k] == 0xFF) {
            titles.emplace_back();
        } else if (data[k] >= 0xF0) {
            titles.back().push_back(static_cast<char16_t>(u'A' + data[k] % width));  // folds to a letter below
        } else {
            titles.back().push_back(static_cast<char16_t>(u'a' + data[k] % width));
        }
    }

    CachedScorer scorer;
    ScorerWorkspace workspace;
    for (const Title& a : titles) {
        scorer.Reset(a);
        for (const Title& b : titles) {
            if (scorer.Distance(FoldAsciiCase(b), workspace) != EditDistance(FoldAsciiCase(a), FoldAsciiCase(b))) std::abort();
        }
    }
    const TitleList expected = ReferenceDropNearDuplicates(titles, [&] { return threshold; }, {});
    if (DropNearDuplicates(titles, threshold) != expected) std::abort();
    PassOptions options;
    options.search = CandidateSearch::IndexWherePossible;
    const PassResult result = RunFixedThresholdPass(titles, threshold, options);
    if (result.kept.size() != expected.size()) std::abort();
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (titles[result.kept[k]] != expected[k]) std::abort();
    }
    return 0;
}
