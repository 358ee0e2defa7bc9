#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/TitleEncoding.h"
#include "similarity/Title.h"

// The rows of the reports on a removal pass, in each format they are written in: tab-separated
// (tsv), comma-separated for spreadsheets (csv: RFC 4180 quoting, CR LF rows, a UTF-8
// byte-order mark first so that spreadsheet programs read Chinese as UTF-8), and JSON Lines
// (jsonl: one object per row, LF rows). Scores are written so that they read back as the same
// double in every format.

namespace quenfold {

enum class ReportFormat { Tsv, Csv, Jsonl };

// Returns the format named "tsv", "csv" or "jsonl", or nothing.
std::optional<ReportFormat> ReportFormatFromName(std::string_view name);

// How a report is written.
struct ReportStyle {
    ReportFormat format = ReportFormat::Tsv;
    // A column (a key, in jsonl) names the archive file a kept title comes from.
    bool withFiles = false;
    // The end of a tsv row; csv rows end with CR LF and jsonl rows with LF whatever it is.
    std::u16string_view tsvLineEnd = u"\r\n";
};

// One removed title and the kept title that removed it.
struct RemovalRecord {
    std::size_t line = 0;  // 1-based line of the removed title in the input
    TitleView title;
    std::size_t keptLine = 0;  // 1-based line of the kept title in its file
    TitleView keptTitle;
    double score = 0.0;
    std::u16string_view keptFile;  // the archive file of the kept title; empty: the input
};

// One kept title that removed others, with the lines of the titles it removed.
struct KeptCountRecord {
    std::size_t line = 0;  // 1-based line of the kept title in its file
    TitleView title;
    std::u16string_view file;                   // its archive file; empty: the input
    std::span<const std::size_t> removedLines;  // 1-based lines in the input, ascending
};

// Appends the start of a removal report: the header row (csv: after the byte-order mark);
// nothing for jsonl. Columns: line, title, removed_by_line, removed_by_title, score, and
// removed_by_file when style.withFiles.
void AppendRemovalHeader(std::u16string& out, const ReportStyle& style);

// Appends the row of one removed title. In tsv, tabs and backslashes in titles are written
// as \t and \\; in jsonl, removed_by_file appears only for a title removed by an archive title.
void AppendRemovalRow(std::u16string& out, const ReportStyle& style, const RemovalRecord& record);

// Appends the start of a counts report as AppendRemovalHeader does. Columns: count, line,
// title, removed_lines (space-separated; an array in jsonl), and file when style.withFiles.
void AppendCountsHeader(std::u16string& out, const ReportStyle& style);

// Appends the row of one kept title that removed others.
void AppendCountsRow(std::u16string& out, const ReportStyle& style, const KeptCountRecord& record);

// Returns the encoding a report is written in: `chosen` for tsv, UTF-8 for csv and jsonl.
TitleEncoding ReportEncoding(ReportFormat format, const TitleEncoding& chosen);

// Returns the shortest decimal text that reads back as exactly `score`.
std::string FormatScore(double score);

}  // namespace quenfold
