#include <gtest/gtest.h>

#include <malloc.h>
#include <cstdlib>
#include <new>

#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"

// A global allocator that keeps the bytes in use and their peak, to show what a pass holds
// beyond its input.
namespace {
std::size_t g_inUse = 0;
std::size_t g_peak = 0;
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    g_inUse += malloc_usable_size(p);
    if (g_inUse > g_peak) g_peak = g_inUse;
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    g_inUse -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace quenfold;

// Returns the most memory the action held at once beyond what was in use before it.
template <typename Action>
std::size_t PeakBytesOf(Action action) {
    const std::size_t before = g_inUse;
    g_peak = before;
    action();
    return g_peak - before;
}

TEST(PassMemory, OneVeryLongTitleCostsAboutItsFoldedCopy) {
    // The distance limits and the index's tables follow the lengths the titles have, not
    // every length up to the longest; the long title is last, so it is compared with nothing.
    const std::size_t length = std::size_t{4} << 20;
    const TitleList titles = {u"short title", u"another", Title(length, u'x')};
    const std::size_t folded = length * sizeof(char16_t);
    const std::size_t slack = std::size_t{1} << 20;
    EXPECT_LE(PeakBytesOf([&] { RunFixedThresholdPass(titles, 80.0); }), folded + slack);
    EXPECT_LE(PeakBytesOf([&] { DropNearDuplicates(titles, 80.0); }), 2 * folded + slack);  // its own copy of the list
}

TEST(PassMemory, RepeatedTitlesCostAFewBytesEach) {
    // Ten million empty lines are one title said ten million times: the pass settles the
    // repeats with their first and holds nothing per title beyond grouping them.
    const std::size_t count = 200000;
    const TitleList titles(count, Title{});
    const std::size_t bytes = PeakBytesOf([&] {
        const PassResult result = RunFixedThresholdPass(titles, 80.0);
        ASSERT_EQ(result.kept, std::vector<std::size_t>{0});
    });
    EXPECT_LE(bytes / count, 32u);
}

}  // namespace
