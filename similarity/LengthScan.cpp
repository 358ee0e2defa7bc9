#include "similarity/LengthScan.h"

#include <algorithm>

namespace quenfold {

namespace {

constexpr std::size_t kUnits = 0x10000;
constexpr std::uint32_t kOwnClasses = 24;

}  // namespace

LengthScan::LengthScan(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team)
    : titles_(titles), limits_(limits) {
    const std::size_t n = titles.size();

    // How often each unit occurs; the most frequent get classes of their own.
    std::vector<std::vector<std::uint32_t>> memberCounts(team.size());
    const std::size_t countTasks = team.TaskCount(n, 4096);
    team.ForEachTask(countTasks, [&](unsigned member, std::size_t task) {
        std::vector<std::uint32_t>& counts = memberCounts[member];
        if (counts.empty()) counts.assign(kUnits, 0);
        for (std::size_t k = n * task / countTasks; k < n * (task + 1) / countTasks; ++k) {
            for (const char16_t unit : titles[k]) ++counts[unit];
        }
    });
    std::vector<std::uint64_t> keys;  // occurrences << 16 | unit, for the units that occur
    for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
        std::uint64_t occurrences = 0;
        for (const std::vector<std::uint32_t>& counts : memberCounts) {
            if (!counts.empty()) occurrences += counts[unit];
        }
        if (occurrences != 0) keys.push_back(occurrences << 16 | unit);
    }
    memberCounts = {};
    const std::size_t own = std::min<std::size_t>(kOwnClasses, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(own), keys.end(), std::greater<>());
    classOf_ = std::make_unique_for_overwrite<std::uint8_t[]>(kUnits);
    for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
        classOf_[unit] = static_cast<std::uint8_t>(kOwnClasses + ((unit * 0x85EBCA6Bu) >> 29));
    }
    for (std::size_t c = 0; c < own; ++c) classOf_[keys[c] & 0xFFFF] = static_cast<std::uint8_t>(c);

    // Places by length, then by title descending: a counting sort on the rank of the length.
    const std::vector<std::int32_t>& lengths = titles.Lengths();
    groupLength_ = lengths;
    groupBegin_.assign(lengths.size() + 1, 0);
    std::vector<std::uint32_t> rankOf(n);
    for (std::size_t k = 0; k < n; ++k) {
        rankOf[k] = static_cast<std::uint32_t>(std::lower_bound(lengths.begin(), lengths.end(), titles.Length(k)) -
                                               lengths.begin());
        ++groupBegin_[rankOf[k] + 1];
    }
    for (std::size_t g = 0; g < lengths.size(); ++g) groupBegin_[g + 1] += groupBegin_[g];
    title_ = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    {
        std::vector<std::size_t> next(groupBegin_.begin(), groupBegin_.end() - 1);
        for (std::size_t k = n; k-- > 0;) title_[next[rankOf[k]]++] = static_cast<std::uint32_t>(k);
    }
    rankOf = {};
    counts_ = std::make_unique_for_overwrite<UnitCounts[]>(n);
    const std::size_t tasks = team.TaskCount(n, 4096);
    team.ForEachTask(tasks, [&](unsigned, std::size_t task) {
        for (std::size_t p = n * task / tasks; p < n * (task + 1) / tasks; ++p) counts_[p] = CountsOf(titles[title_[p]]);
    });
    held_ = n;
}

UnitCounts LengthScan::CountsOf(TitleView title) const {
    UnitCounts result{};
    for (const char16_t unit : title) {
        std::uint8_t& count = result.counts[classOf_[unit]];
        if (count < 255) ++count;
    }
    return result;
}

std::size_t LengthScan::Estimate(std::size_t i, std::int32_t length) const {
    const std::size_t n = titles_.size();
    if (i + 1 >= n) return 0;
    const std::int32_t shortest = length - limits_(length);
    std::size_t held = 0;
    for (auto g = static_cast<std::size_t>(std::lower_bound(groupLength_.begin(), groupLength_.end(), shortest) -
                                           groupLength_.begin());
         g < groupLength_.size(); ++g) {
        const std::int32_t other = groupLength_[g];
        const std::int32_t kmax = limits_(std::max(length, other));
        if (other > length && other - kmax > length) break;
        if (std::abs(length - other) <= kmax) held += groupBegin_[g + 1] - groupBegin_[g];
    }
    // The held titles are spread about evenly over [first_, n); those after i are read.
    const double after = static_cast<double>(n - 1 - i) / static_cast<double>(n - std::min(first_, i));
    return static_cast<std::size_t>(static_cast<double>(held) * after);
}

}  // namespace quenfold
