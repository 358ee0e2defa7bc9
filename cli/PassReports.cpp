/*
 * Builds the two report texts from a pass result. Input titles are named by their 1-based line,
 * and archive titles by their file and their line within it. Archive titles are numbered in one
 * flat list across all files, and ArchivePlace turns a flat index back into a file and line from
 * the files' start offsets. The layout of each row and the escaping are left to the Append helpers
 * for the chosen style.
 */
#include "cli/PassReports.h"

#include <algorithm>

namespace quenfold::cli {

namespace {

// Where an archive title stands: its file and 1-based line.
struct Place {
    std::u16string_view file;
    std::size_t line;
};

Place ArchivePlace(const PassTitles& titles, std::size_t archive) {
    const auto file = std::upper_bound(titles.files.begin(), titles.files.end(), archive,
                                       [](std::size_t a, const ArchiveFile& f) { return a < f.first; }) -
                      1;
    return {file->name, archive - file->first + 1};
}

}  // namespace

std::u16string FormatRemovalReport(const PassTitles& titles, const ArchivePassResult& result,
                                   const ReportStyle& style) {
    std::u16string out;
    AppendRemovalHeader(out, style);
    // Both lists are ordered by the removed title: merged, the rows are in line order.
    auto byArchive = result.byArchive.begin();
    auto byInput = result.byInput.begin();
    while (byArchive != result.byArchive.end() || byInput != result.byInput.end()) {
        RemovalRecord record;
        // An archive match is taken when the input list is done or its removed line comes first;
        // on a tie, the input removal is written first.
        if (byInput == result.byInput.end() ||
            (byArchive != result.byArchive.end() && byArchive->input < byInput->removed)) {
            const Place place = ArchivePlace(titles, byArchive->archive);
            record = {byArchive->input + 1, titles.input[byArchive->input],
                      place.line,           titles.archive[byArchive->archive],
                      byArchive->score,     place.file};
            ++byArchive;
        } else {
            // A title kept from the input has no file, so its place is left empty.
            record = {byInput->removed + 1, titles.input[byInput->removed],
                      byInput->keptBy + 1,  titles.input[byInput->keptBy],
                      byInput->score,       {}};
            ++byInput;
        }
        AppendRemovalRow(out, style, record);
    }
    return out;
}

std::u16string FormatCountsReport(const PassTitles& titles, const ArchivePassResult& result, const ReportStyle& style) {
    // Kept titles by their place in the walk: the archive titles first, then the input.
    struct Kept {
        std::size_t place;
        std::vector<std::size_t> removedLines;
    };
    const std::size_t archived = titles.archive.size();
    std::vector<Kept> kept;
    {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (place of the kept title, removed line)
        pairs.reserve(result.byArchive.size() + result.byInput.size());
        // Archive titles take places 0 to archived-1 and input titles follow them. For example,
        // with 100 archive titles, input title 3 takes place 103. One sort then orders kept titles
        // in list order, each with its removed lines ascending.
        for (const ArchiveMatch& match : result.byArchive) pairs.emplace_back(match.archive, match.input + 1);
        for (const Removal& removal : result.byInput)
            pairs.emplace_back(archived + removal.keptBy, removal.removed + 1);
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [place, line] : pairs) {
            // After sorting, the pairs of one kept title sit next to each other, so each new place
            // starts a group.
            if (kept.empty() || kept.back().place != place) kept.push_back({place, {}});
            kept.back().removedLines.push_back(line);
        }
    }
    // A stable sort keeps list order among kept titles that removed as many titles.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return a.removedLines.size() > b.removedLines.size(); });

    std::u16string out;
    AppendCountsHeader(out, style);
    for (const Kept& k : kept) {
        KeptCountRecord record;
        if (k.place < archived) {
            const Place place = ArchivePlace(titles, k.place);
            record = {place.line, titles.archive[k.place], place.file, k.removedLines};
        } else {
            record = {k.place - archived + 1, titles.input[k.place - archived], {}, k.removedLines};
        }
        AppendCountsRow(out, style, record);
    }
    return out;
}

}  // namespace quenfold::cli
