/*
 * Groups the titles of a list whose texts are equal once ASCII letters are case-folded. Each
 * title's folded hash is computed in parallel on the team, then a linear-probing table keeps the
 * earliest title of each folded text and records, for every title, that first one. With no repeat,
 * both members stay empty, so AnyRepeats() is false; otherwise the groups are renumbered in the
 * order of their first titles.
 */
#include "similarity/DistinctTitles.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "similarity/SimilarityRatio.h"
#include "similarity/UnitHash.h"

namespace quenfold {

namespace {

// Every unit is folded before mixing and the size seeds the first chain, so titles equal once
// folded hash equally; leftover units beyond a multiple of four go into the first chain.
std::uint64_t FoldedHash(TitleView title) {
    // Four independent chains, each over every fourth unit, so that a long title does not
    // wait one multiplication per unit.
    std::uint64_t hash[4] = {0x84222325CBF29CE4ull ^ title.size(), 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                             0x165667B19E3779F9ull};
    const std::size_t n = title.size();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        for (std::size_t c = 0; c < 4; ++c) hash[c] = (hash[c] ^ FoldAsciiCase(title[k + c])) * 0x100000001B3ull;
    }
    for (; k < n; ++k) hash[0] = (hash[0] ^ FoldAsciiCase(title[k])) * 0x100000001B3ull;
    std::uint64_t joined = hash[0];
    for (std::size_t c = 1; c < 4; ++c) joined = joined * kKeyHashMultiplier ^ hash[c];
    return joined ^ (joined >> 32);
}

bool EqualFolded(TitleView a, TitleView b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (FoldAsciiCase(a[k]) != FoldAsciiCase(b[k])) return false;
    }
    return true;
}

}  // namespace

DistinctTitles::DistinctTitles(const TitleList& titles, WorkTeam& team) {
    const std::size_t n = titles.size();
    // Fewer than two titles cannot repeat; the indices must fit in 32 bits.
    if (n < 2 || n > UINT32_MAX) return;
    const auto hashes = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    const std::size_t tasks = team.TaskCount(n, 4096);
    team.ForEachTask(tasks, [&](unsigned, std::size_t task) {
        // Task t hashes titles n*t/tasks up to n*(t+1)/tasks: n = 10 and tasks = 3 give slices
        // 0-2, 3-5 and 6-9.
        for (std::size_t k = n * task / tasks; k < n * (task + 1) / tasks; ++k) hashes[k] = FoldedHash(titles[k]);
    });
    // Open addressing by hash: each slot holds the first title seen with a folded text.
    const std::size_t slots = std::bit_ceil(2 * n);
    // The top bits of the scrambled hash pick the slot: n = 3 gives 8 slots, a shift of 61 and
    // slots 0 to 7.
    const int shift = 64 - std::countr_zero(slots);
    std::vector<std::uint32_t> slot(slots, UINT32_MAX);
    std::vector<std::uint32_t> first(n);
    bool repeats = false;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t s = (hashes[k] * kKeyHashMultiplier) >> shift;
        for (;; s = (s + 1) & (slots - 1)) {
            const std::uint32_t held = slot[s];
            if (held == UINT32_MAX) {
                slot[s] = static_cast<std::uint32_t>(k);
                first[k] = static_cast<std::uint32_t>(k);
                break;
            }
            if (hashes[held] == hashes[k] && EqualFolded(titles[held], titles[k])) {
                first[k] = held;
                repeats = true;
                break;
            }
        }
    }
    if (!repeats) return;
    slot = {};
    // Groups numbered in the order of their first titles; `first` becomes the group.
    for (std::size_t k = 0; k < n; ++k) {
        if (first[k] == k) {
            first[k] = static_cast<std::uint32_t>(firsts_.size());
            firsts_.push_back(static_cast<std::uint32_t>(k));
        } else {
            // first[k] < k, so that entry already holds its group number.
            first[k] = first[first[k]];
        }
    }
    group_ = std::move(first);
}

}  // namespace quenfold
