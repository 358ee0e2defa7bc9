#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "similarity/DropNearDuplicates.h"
#include "similarity/SimilarityRatio.h"

// A global allocator that can be told to fail from the n-th allocation on, to show that
// running out of memory surfaces as std::bad_alloc at every allocation the core makes.
// The leak checker of a sanitizer build shows that nothing is left behind.
namespace {
long g_allocationsLeft = -1;  // negative: never fail
}

void* operator new(std::size_t size) {
    if (g_allocationsLeft == 0) throw std::bad_alloc();
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quenfold;

// Runs the action with the n-th allocation failing, for every n until it succeeds; returns
// how many allocations the action needed.
template <typename Action>
int FailEachAllocationInTurn(Action action) {
    for (int n = 0; n < 10000; ++n) {
        g_allocationsLeft = n;
        bool failed = false;
        try {
            action();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        g_allocationsLeft = -1;
        if (!failed) return n;
    }
    ADD_FAILURE() << "the action never succeeded";
    return -1;
}

const std::u16string kLong1(40, u'a');
const std::u16string kLong2 = std::u16string(20, u'A') + std::u16string(20, u'b');

TEST(OutOfMemory, EditDistanceAllocatesOnlyItsRow) {
    EXPECT_EQ(FailEachAllocationInTurn([] { EditDistance(kLong1, kLong2); }), 1);
    // Prefix and suffix use up the shorter title: no row at all.
    EXPECT_EQ(FailEachAllocationInTurn([] { EditDistance(u"abXcd", u"abcd"); }), 0);
}

TEST(OutOfMemory, SimilarityRatioFailsAtEachOfItsAllocations) {
    // Two folded copies and the row.
    EXPECT_EQ(FailEachAllocationInTurn([] { SimilarityRatio(kLong1, kLong2, true); }), 3);
}

TEST(OutOfMemory, ThePassReleasesEverythingWhenAnAllocationFails) {
    const TitleList titles = {kLong1, kLong2, kLong1 + u"x", kLong2 + u"y", u"", kLong1};
    TitleList kept;
    const int needed = FailEachAllocationInTurn([&] { kept = DropNearDuplicates(titles, Threshold{80.0}); });
    EXPECT_GT(needed, 0);
    EXPECT_EQ(kept, (TitleList{kLong1, kLong2, u""}));
}

}  // namespace
