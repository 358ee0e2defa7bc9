/*
 * Builds the folded copy of a title list: each title with its ASCII letters folded, stored in one
 * buffer addressed by prefix offsets, plus its sketch, the distinct lengths, the longest length
 * and a tally of folded units. The constructors differ only in how title k is fetched and which
 * team folds. Offsets and lengths are computed first on the calling thread, then the team fills
 * disjoint ranges of titles.
 */
#include "similarity/FoldedTitles.h"

#include <algorithm>

#include "similarity/SimilarityRatio.h"

namespace quenfold {

// A one-member team, so every task runs on the calling thread.
FoldedTitles::FoldedTitles(const TitleList& titles) : count_(titles.size()) {
    WorkTeam alone(1);
    Fold([&](std::size_t k) -> const Title& { return titles[k]; }, alone);
}

FoldedTitles::FoldedTitles(const TitleList& titles, WorkTeam& team) : count_(titles.size()) {
    Fold([&](std::size_t k) -> const Title& { return titles[k]; }, team);
}

// Title k is titles[subset[k]], so every index in this object is a subset position.
FoldedTitles::FoldedTitles(const TitleList& titles, const std::vector<std::uint32_t>& subset, WorkTeam& team)
    : count_(subset.size()) {
    Fold([&](std::size_t k) -> const Title& { return titles[subset[k]]; }, team);
}

template <typename TitleAt>
void FoldedTitles::Fold(TitleAt titleAt, WorkTeam& team) {
    offsets_.reserve(count_ + 1);
    offsets_.push_back(0);
    // The lengths met: short ones marked in a table, the few long ones listed.
    constexpr std::size_t kMarked = 4096;
    std::vector<char> marked(kMarked, 0);
    for (std::size_t k = 0; k < count_; ++k) {
        const Title& title = titleAt(k);
        // offsets_[k] to offsets_[k + 1] bounds title k: lengths 3, 0, 5 give offsets 0, 3, 3, 8,
        // all written before any task uses them.
        offsets_.push_back(offsets_.back() + title.size());
        maxLength_ = std::max(maxLength_, static_cast<std::int32_t>(title.size()));
        if (title.size() < kMarked) {
            marked[title.size()] = 1;
        } else {
            lengths_.push_back(static_cast<std::int32_t>(title.size()));
        }
    }
    std::sort(lengths_.begin(), lengths_.end());
    lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
    std::vector<std::int32_t> shortLengths;
    for (std::size_t length = 0; length < kMarked; ++length) {
        if (marked[length] != 0) shortLengths.push_back(static_cast<std::int32_t>(length));
    }
    // Every marked length is below kMarked and every listed one is at least kMarked, so putting
    // the short ones first keeps the whole list ascending: lengths 3, 0, 5, 3 give 0, 3, 5.
    lengths_.insert(lengths_.begin(), shortLengths.begin(), shortLengths.end());
    units_ = std::make_unique_for_overwrite<char16_t[]>(offsets_.back());
    sketches_ = std::make_unique_for_overwrite<TitleSketch[]>(count_);
    const std::size_t n = count_;
    const std::size_t tasks = team.TaskCount(n, 1024);
    // Occurrences counted by each thread apart, the calling thread's into the total.
    occurrences_.assign(0x10000, 0);
    // A member's tally is zero-filled only once it runs a task; member 0's entry and idle members
    // stay empty, and the merge skips them.
    std::vector<std::vector<std::uint64_t>> memberCounts(team.size());
    team.ForEachTask(tasks, [&](unsigned member, std::size_t task) {
        std::vector<std::uint64_t>& counts = member == 0 ? occurrences_ : memberCounts[member];
        if (counts.empty()) counts.assign(0x10000, 0);
        for (std::size_t k = n * task / tasks; k < n * (task + 1) / tasks; ++k) {
            char16_t* out = units_.get() + offsets_[k];
            const Title& title = titleAt(k);
            // Folded first, a loop the compiler makes vector code of; counted after.
            const std::size_t length = title.size();  // read once: the counts might alias it
            std::transform(title.begin(), title.end(), out, [](char16_t unit) { return FoldAsciiCase(unit); });
            std::uint64_t* const occurrences = counts.data();
            for (std::size_t u = 0; u < length; ++u) ++occurrences[out[u]];
            // The sketch is taken from the folded units just written, not from the input title.
            sketches_[k] = SketchOf((*this)[k]);
        }
    });
    for (const std::vector<std::uint64_t>& counts : memberCounts) {
        if (counts.empty()) continue;
        for (std::size_t unit = 0; unit < 0x10000; ++unit) occurrences_[unit] += counts[unit];
    }
}

}  // namespace quenfold
