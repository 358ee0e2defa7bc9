#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/ReportFormat.h"
#include "similarity/ArchivePass.h"
#include "similarity/Title.h"

namespace quenfold::cli {

// An archive file given to --against: its name as shown in reports and where its titles
// start in the list of all archive titles.
struct ArchiveFile {
    std::u16string name;
    std::size_t first = 0;
};

// The titles a pass ran on, to name them in reports: the input and the archive titles, all
// files' titles one after another in the order given.
struct PassTitles {
    const TitleList& input;
    const TitleList& archive;
    std::vector<ArchiveFile> files;  // ordered by `first`; the first one starts at 0
};

// Returns the report of the removals: the header, then one row per removed title in line
// order, naming the kept title that removed it (with its file when an archive title did).
// Precondition: the result's indices are indices of `titles`.
std::u16string FormatRemovalReport(const PassTitles& titles, const ArchivePassResult& result, const ReportStyle& style);

// Returns the counts report: the header, then one row for each kept title (archive titles
// included) that removed any, with the number of titles it removed and their lines; the
// kept titles that removed the most first, titles that removed as many in list order
// (the archive files in the order given, then the input).
std::u16string FormatCountsReport(const PassTitles& titles, const ArchivePassResult& result, const ReportStyle& style);

}  // namespace quenfold::cli
