#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>

#include "similarity/CachedScorer.h"
#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/SimilarityRatio.h"

// A global allocator that adds up the bytes asked of it while counting is on, and refuses any
// single request over a cap, so that a quadratic table fails here rather than on the machine.
namespace {
bool g_counting = false;
std::size_t g_bytes = 0;
std::size_t g_largestAllowed = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting) {
        if (size > g_largestAllowed) throw std::bad_alloc();
        g_bytes += size;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Every operator new here takes its memory from malloc, which GCC cannot see once the
// replacements are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace quenfold;

// Counts the bytes an action asks for, refusing any request over `largestAllowed`.
template <typename Action>
std::size_t BytesAskedBy(std::size_t largestAllowed, Action action) {
    g_bytes = 0;
    g_largestAllowed = largestAllowed;
    g_counting = true;
    try {
        action();
    } catch (...) {
        g_counting = false;
        throw;
    }
    g_counting = false;
    return g_bytes;
}

// A title of ideographs with thousands of distinct units, and now and then a surrogate pair.
Title ManyDistinctUnits(std::mt19937_64& rng, std::size_t length) {
    Title title;
    while (title.size() < length) {
        if (rng() % 50 == 0) {
            title += u"\xD842\xDFB7";
        } else {
            title.push_back(static_cast<char16_t>(0x4E00 + rng() % 20000));
        }
    }
    title.resize(length);
    return title;
}

constexpr std::size_t kLength = 300000;
// Linear: a few dozen bytes per unit. A row of match bits per distinct unit would ask for
// about 20,000 x 300,000 / 8 bytes, 750 MB.
constexpr std::size_t kBytesPerUnit = 120;

TEST(ScorerMemory, AHugeTitleIsComparedInMemoryLinearInItsLength) {
    std::mt19937_64 rng(11);
    const Title kept = ManyDistinctUnits(rng, kLength);
    // Different first and last units, which the kept title lacks: no common prefix or suffix,
    // so the whole titles are compared, and the distance is 2 (two substitutions, and the
    // two units the later title lacks bound it from below).
    Title later = kept;
    later.front() = u'q';
    later.back() = u'r';
    const TitleSketch sketch = SketchOf(later);

    std::int32_t atTwo = -1;
    std::int32_t atOne = -1;
    const std::size_t bytes = BytesAskedBy(kBytesPerUnit * kLength, [&] {
        CachedScorer scorer;
        ScorerWorkspace workspace;
        scorer.Reset(kept);
        atTwo = scorer.BoundedDistance(later, sketch, 2, workspace);
        atOne = scorer.BoundedDistance(later, sketch, 1, workspace);
    });
    EXPECT_EQ(atTwo, 2);
    EXPECT_GT(atOne, 1);
    EXPECT_LT(bytes, kBytesPerUnit * kLength);
}

TEST(ScorerMemory, AHugeTitleAgreesWithTheReferenceOnAChangedStretch) {
    std::mt19937_64 rng(12);
    const Title kept = ManyDistinctUnits(rng, kLength);
    // The later title changes a stretch in the middle: the remainder after the common prefix
    // and suffix is short enough for the reference, and starts at an odd offset.
    Title later = kept;
    for (std::size_t pos = 150001; pos < 152001; pos += 1 + rng() % 40) {
        switch (rng() % 3) {
            case 0: later[pos] = static_cast<char16_t>(0x4E00 + rng() % 20000); break;
            case 1: std::swap(later[pos], later[pos + 1]); break;
            default: later.erase(pos, 1); break;
        }
    }
    const std::int32_t expected = EditDistance(kept, later);
    const TitleSketch sketch = SketchOf(later);
    ASSERT_GT(expected, 10);

    std::int32_t exact = -1;
    std::int32_t atLimit = -1;
    std::int32_t below = -1;
    const std::size_t bytes = BytesAskedBy(kBytesPerUnit * kLength, [&] {
        CachedScorer scorer;
        ScorerWorkspace workspace;
        scorer.Reset(kept);
        exact = scorer.Distance(later, workspace);
        atLimit = scorer.BoundedDistance(later, sketch, expected, workspace);
        below = scorer.BoundedDistance(later, sketch, expected - 1, workspace);
    });
    EXPECT_EQ(exact, expected);
    EXPECT_EQ(atLimit, expected);
    EXPECT_GT(below, expected - 1);
    EXPECT_LT(bytes, kBytesPerUnit * kLength);
}

TEST(ScorerMemory, BothPassesKeepTheRightTitlesOfAHugeList) {
    // A huge title, a near copy of it (removed at 80) and a short title (kept).
    std::mt19937_64 rng(13);
    const Title huge = ManyDistinctUnits(rng, kLength);
    Title copy = huge;
    copy[kLength / 2] = u'x';
    copy.insert(kLength / 2 + 100, u"yz");
    const TitleList titles = {huge, copy, u"short title"};
    const TitleList expected = {huge, u"short title"};

    TitleList windowKept;
    PassResult fast;
    // The list alone holds 1.2 MB; the passes add their own linear bookkeeping.
    const std::size_t bytes = BytesAskedBy(kBytesPerUnit * kLength, [&] {
        windowKept = DropNearDuplicates(titles, Threshold{80.0});
        fast = RunFixedThresholdPass(titles, Threshold{80.0}, PassOptions{});
    });
    EXPECT_EQ(windowKept, expected);
    EXPECT_EQ(fast.kept, (std::vector<std::size_t>{0, 2}));
    EXPECT_LT(bytes, 2 * kBytesPerUnit * kLength);
}

}  // namespace
