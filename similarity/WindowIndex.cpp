#include "similarity/WindowIndex.h"

#include <algorithm>
#include <bit>

namespace quenfold {

namespace {

constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
// Windows shorter than this narrow too little to pay for the lookups.
constexpr std::int32_t kShortestWindow = 3;
constexpr std::int32_t kLongestWindow = 32;
// Titles past this many units are unfiltered: window starts are kept in 16 bits.
constexpr std::int32_t kLongestIndexed = 0xFFFF;

// Returns whether P alternates between two distinct units over [first, last] (last - first >= 2).
bool Alternates(TitleView p, std::size_t first, std::size_t last) {
    for (std::size_t t = first; t < last; ++t) {
        if (p[t] == p[t + 1]) return false;
        if (t + 2 <= last && p[t] != p[t + 2]) return false;
    }
    return true;
}

// Writes the starts of `count` windows of q units laid out from the left with the gaps the
// index's proof asks for, and returns whether they fit in the title.
bool LayOutWindows(TitleView title, std::int32_t count, std::int32_t q, std::uint16_t* starts) {
    std::size_t start = 0;
    for (std::int32_t w = 0; w < count; ++w) {
        if (w > 0) {
            const std::size_t last = start - 2;  // the previous window's last unit
            // A gap of one unit at least, and P must not alternate from the previous
            // window's last unit to this one's first.
            while (start < title.size() && Alternates(title, last, start)) ++start;
        }
        if (start + static_cast<std::size_t>(q) > title.size()) return false;
        starts[w] = static_cast<std::uint16_t>(start);
        start += static_cast<std::size_t>(q) + 1;
    }
    return true;
}

}  // namespace

std::uint64_t WindowIndex::KeyOf(const char16_t* units, std::int32_t q) {
    std::uint64_t key = 0;
    for (std::int32_t t = 0; t < q; ++t) key = (key + units[t]) * kKeyHashMultiplier;
    return key ^ (key >> 29);
}

WindowIndex::WindowIndex(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team) {
    const std::size_t n = titles.size();
    const std::vector<std::int32_t>& lengths = titles.Lengths();
    // Windows per length: one more than the largest limit a title of that length meets.
    std::vector<std::int32_t> windows(lengths.size());
    for (std::size_t g = 0; g < lengths.size(); ++g) {
        std::int32_t largest = -1;
        for (std::size_t h = g; h < lengths.size(); ++h) {
            const std::int32_t kmax = limits(lengths[h]);
            // Longer partners only get further out of reach (length - kmax never falls).
            if (lengths[h] - kmax > lengths[g]) break;
            largest = std::max(largest, kmax);
        }
        windows[g] = largest + 1;
    }
    const auto groupOf = [&](std::int32_t length) {
        return static_cast<std::size_t>(std::lower_bound(lengths.begin(), lengths.end(), length) - lengths.begin());
    };
    // The window length: the longest that leaves nine titles in ten with room for their
    // windows and a gap between each two.
    std::vector<std::size_t> roomFor(kLongestWindow + 1, 0);  // titles with room for windows of q
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t length = titles.Length(k);
        const std::int32_t count = windows[groupOf(length)];
        if (count <= 0 || length > kLongestIndexed) continue;
        const std::int32_t room = std::min(kLongestWindow, (length + 1) / count - 1);
        if (room >= kShortestWindow) ++roomFor[static_cast<std::size_t>(room)];
    }
    std::size_t fitting = 0;
    for (std::int32_t q = kLongestWindow; q >= kShortestWindow; --q) {
        fitting += roomFor[static_cast<std::size_t>(q)];
        if (fitting * 10 >= n * 9) {
            windowLength_ = q;
            break;
        }
    }
    if (windowLength_ == 0) return;
    const std::int32_t q = windowLength_;

    // Each title's windows, laid out in place; a title without room is unfiltered.
    std::vector<std::uint64_t> firstWindow(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t length = titles.Length(k);
        const std::int32_t count = length <= kLongestIndexed ? windows[groupOf(length)] : 0;
        firstWindow[k + 1] = firstWindow[k] + static_cast<std::uint64_t>(std::max(count, 0));
    }
    if (firstWindow[n] >= UINT32_MAX) {
        windowLength_ = 0;
        return;
    }
    const auto total = static_cast<std::size_t>(firstWindow[n]);
    std::unique_ptr<std::uint16_t[]> starts = std::make_unique_for_overwrite<std::uint16_t[]>(total);
    std::unique_ptr<std::uint64_t[]> keys = std::make_unique_for_overwrite<std::uint64_t[]>(total);
    unfilteredFlag_.assign(n, 0);
    const std::size_t tasks = team.TaskCount(n, 2048);
    team.ForEachTask(tasks, [&](unsigned, std::size_t task) {
        for (std::size_t k = n * task / tasks; k < n * (task + 1) / tasks; ++k) {
            const auto first = static_cast<std::size_t>(firstWindow[k]);
            const auto count = static_cast<std::int32_t>(firstWindow[k + 1] - firstWindow[k]);
            const TitleView title = titles[k];
            if (count == 0 || !LayOutWindows(title, count, q, starts.get() + first)) {
                unfilteredFlag_[k] = 1;
                continue;
            }
            for (std::int32_t w = 0; w < count; ++w) {
                keys[first + static_cast<std::size_t>(w)] = KeyOf(title.data() + starts[first + w], q);
            }
        }
    });
    for (std::size_t k = 0; k < n; ++k) {
        if (unfilteredFlag_[k] != 0) unfiltered_.push_back(static_cast<std::uint32_t>(k));
    }

    // Postings sorted by key, then by title descending.
    struct Entry {
        std::uint64_t key;
        std::uint32_t title;
        std::uint16_t start;
    };
    std::vector<Entry> entries;
    entries.reserve(total);
    for (std::size_t k = n; k-- > 0;) {
        if (unfilteredFlag_[k] != 0) continue;
        for (auto w = static_cast<std::size_t>(firstWindow[k]); w < firstWindow[k + 1]; ++w) {
            entries.push_back({keys[w], static_cast<std::uint32_t>(k), starts[w]});
        }
    }
    keys.reset();
    starts.reset();
    firstWindow = {};
    // Titles went in descending; a stable sort by key keeps them so within a key.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    postingTitle_ = std::make_unique_for_overwrite<std::uint32_t[]>(entries.size());
    postingStart_ = std::make_unique_for_overwrite<std::uint16_t[]>(entries.size());
    std::size_t distinct = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        postingTitle_[e] = entries[e].title;
        postingStart_[e] = entries[e].start;
        if (e == 0 || entries[e].key != entries[e - 1].key) ++distinct;
    }
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * distinct));
    slotKey_.assign(slots, kEmpty);
    slotBegin_.assign(slots, 0);
    slotEnd_.assign(slots, 0);
    for (std::size_t e = 0; e < entries.size();) {
        std::size_t end = e + 1;
        while (end < entries.size() && entries[end].key == entries[e].key) ++end;
        // A key equal to kEmpty is moved to a neighbour value: it only merges two postings.
        const std::uint64_t key = entries[e].key == kEmpty ? kEmpty - 1 : entries[e].key;
        std::size_t slot = key >> (64 - std::countr_zero(slots));
        while (slotKey_[slot] != kEmpty && slotKey_[slot] != key) slot = (slot + 1) & (slots - 1);
        if (slotKey_[slot] == kEmpty) {
            slotKey_[slot] = key;
            slotBegin_[slot] = static_cast<std::uint32_t>(e);
        }
        slotEnd_[slot] = static_cast<std::uint32_t>(end);
        e = end;
    }
}

std::pair<std::uint32_t, std::uint32_t> WindowIndex::Postings(std::uint64_t key) const {
    if (slotKey_.empty()) return {0, 0};
    if (key == kEmpty) key = kEmpty - 1;
    const std::size_t mask = slotKey_.size() - 1;
    std::size_t slot = key >> (64 - std::countr_zero(slotKey_.size()));
    for (;;) {
        const std::uint64_t found = slotKey_[slot];
        if (found == key) return {slotBegin_[slot], slotEnd_[slot]};
        if (found == kEmpty) return {0, 0};
        slot = (slot + 1) & mask;
    }
}

std::size_t WindowWalker::Prepare(const WindowIndex& index, const DistanceLimitTable& limits,
                                  const FoldedTitles& titles, std::size_t i) {
    limits_ = &limits;
    probes_.clear();
    if (seen_.empty()) seen_.assign(titles_, 0);  // on first use: many passes never walk
    const std::int32_t q = index.WindowLength();
    const TitleView title = titles[i];
    std::size_t postings = 0;
    for (std::int32_t position = 0; position + q <= static_cast<std::int32_t>(title.size()); ++position) {
        const auto [begin, end] = index.Postings(WindowIndex::KeyOf(title.data() + position, q));
        // The newest titles come first: a range whose first title is not after i holds none.
        if (begin == end || index.PostingTitle(begin) <= i) continue;
        probes_.push_back({begin, end, position});
        postings += end - begin;
    }
    const double after = static_cast<double>(seen_.size() - i - 1) / static_cast<double>(seen_.size());
    return static_cast<std::size_t>(static_cast<double>(postings) * after);
}

}  // namespace quenfold
