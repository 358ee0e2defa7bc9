#include "similarity/CandidateFilters.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quenfold {

namespace {

// Returns whether the candidate index should cost less than the length scan on an eighth of
// the turns or more, judged on a sample of titles before it is built: a title's prefix units
// have at most as many postings as they have occurrences in the list. Each turn still takes
// the scan where it costs less, so on a list of Chinese and English titles the index pays
// for the Chinese ones alone.
bool IndexPays(const FoldedTitles& folded, const DistanceLimitTable& limits, const LengthScan& scan) {
    const std::size_t n = folded.size();
    // 64 titles, or on a short list of long titles as many as read a sixteenth of its units
    // (8 at least), so that the sample stays a small part of the pass.
    const std::size_t averageLength = std::max<std::size_t>(1, folded.Units() / n);
    const std::size_t samples = std::clamp<std::size_t>(folded.Units() / 16 / averageLength, 8, 64);
    const std::vector<std::uint64_t>& occurrences = folded.UnitOccurrences();
    std::size_t paying = 0;
    std::vector<std::pair<std::uint64_t, char16_t>> units;  // (occurrences, unit) of one title
    for (std::size_t s = 0; s < samples; ++s) {
        const std::size_t i = n * s / samples;
        const std::int32_t length = folded.Length(i);
        const std::int32_t kmax = limits(length);
        // The index leaves such titles unfiltered.
        if (kmax < 0 || kmax >= length || length > 0xFFFF) continue;
        units.clear();
        for (const char16_t unit : folded[i]) units.emplace_back(occurrences[unit], unit);
        // Only the kmax + 1 rarest are needed, in order (a long title has thousands).
        const auto prefixEnd = units.begin() + kmax + 1;
        std::nth_element(units.begin(), prefixEnd - 1, units.end());
        std::sort(units.begin(), prefixEnd);
        // The prefix: the kmax + 1 rarest tokens, each of its units counted once.
        std::uint64_t postings = 0;
        for (std::size_t t = 0; t <= static_cast<std::size_t>(kmax); ++t) {
            if (t == 0 || units[t].second != units[t - 1].second) postings += units[t].first;
        }
        const double after = static_cast<double>(n - 1 - i) / static_cast<double>(n);
        const double visits = static_cast<double>(postings) * after;
        // Both sides by their lengths alone: the postings counted are an upper bound, and so
        // is the scan's count without the bands of units below 0x80.
        const double scanned = static_cast<double>(scan.HeldAtLengthsInReach(length)) * after;
        if (CandidateFinder::kIndexReadCost * visits * 2 < scanned) ++paying;
    }
    return paying * 8 >= samples;
}

}  // namespace

CandidateFilters::CandidateFilters(const FoldedTitles& folded, const DistanceLimitTable& limits, CandidateSearch search,
                                   WorkTeam& team)
    : folded_(folded), limits_(limits), search_(search), scan_(folded, limits, team) {
    // A threshold that every score reaches (no limit below the longest title's length), or
    // a list of one title, leaves nothing to index.
    const bool indexes = search != CandidateSearch::LengthScanOnly && folded.size() > 1 &&
                         limits(folded.Lengths().back()) < folded.Lengths().back();
    if (indexes && (search == CandidateSearch::IndexWherePossible ||
                    (search == CandidateSearch::Automatic && IndexPays(folded, limits, scan_)))) {
        index_.emplace(folded, limits, team);
    }
    if (indexes && search == CandidateSearch::WindowsWherePossible) BuildWindows(team);
    windowsWeighed_ = !indexes || search != CandidateSearch::Automatic;
}

void CandidateFilters::WeighWindows(const ScanRecord& record, WorkTeam& team) {
    if (windowsWeighed_) return;
    windowsWeighed_ = true;
    if (record.turns != 0 && record.cost > 2 * CandidateFinder::kLookupCost * record.length) BuildWindows(team);
}

void CandidateFilters::BuildWindows(WorkTeam& team) {
    windows_.emplace(folded_, limits_, team);
    if (windows_->Usable()) {
        unwindowed_.emplace(scan_, windows_->UnfilteredTitles(), team);
    } else {
        windows_.reset();
    }
}

}  // namespace quenfold
