/*
 * Writes the header and rows of the removal and counts reports into a UTF-16 string, in the tsv,
 * csv or jsonl form that ReportStyle picks. Each public Append function branches on the format.
 * Jsonl rows are built key by key with JSON string escaping, while tsv and csv rows join fields
 * with the format's separator and escape or quote each text field through AppendField. A caller
 * appends the header once, then one row per record, and encodes the string with the encoding
 * ReportEncoding returns. Numbers are written unquoted: line numbers in decimal, and scores in the
 * shortest text that reads back as the same double.
 */
#include "files/ReportFormat.h"

#include <array>
#include <charconv>

namespace quenfold {

namespace {

// Lowercase hex digits, indexed by nibble value.
constexpr char16_t kHex[] = u"0123456789abcdef";

// Widens each byte to one UTF-16 unit, which gives the right character only for ASCII; callers
// pass field names, digits and number text.
void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

void AppendNumber(std::u16string& out, std::size_t number) { AppendAscii(out, std::to_string(number)); }

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Backslashes are doubled as well as tabs escaped so the text reads back unambiguously: a title
// holding a backslash then t becomes \\t, distinct from a tab's \t.
void AppendTsvField(std::u16string& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        if (unit == u'\t') {
            out += u"\\t";
        } else if (unit == u'\\') {
            out += u"\\\\";
        } else {
            out += unit;
        }
    }
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
void AppendCsvField(std::u16string& out, std::u16string_view text) {
    // A field without those characters, including an empty one, goes in unchanged; a"b,c is
    // written as "a""b,c" inside quotes.
    if (text.find_first_of(u",\"\r\n") == std::u16string_view::npos) {
        out += text;
        return;
    }
    out += u'"';
    for (const char16_t unit : text) {
        if (unit == u'"') out += u'"';
        out += unit;
    }
    out += u'"';
}

void AppendUnicodeEscape(std::u16string& out, char16_t unit) {
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// A JSON string of the text's code units. Quotes, backslashes and control characters are
// escaped as JSON requires; a surrogate without its partner, which no UTF-8 byte sequence
// holds, is written as its \u escape, so that a reader gets back the very code unit; U+2028
// and U+2029 are escaped too, for readers that take JSON for JavaScript.
void AppendJsonString(std::u16string& out, std::u16string_view text) {
    out += u'"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        switch (unit) {
            case u'"': out += u"\\\""; continue;
            case u'\\': out += u"\\\\"; continue;
            case u'\b': out += u"\\b"; continue;
            case u'\f': out += u"\\f"; continue;
            case u'\n': out += u"\\n"; continue;
            case u'\r': out += u"\\r"; continue;
            case u'\t': out += u"\\t"; continue;
            default: break;
        }
        // A valid pair is copied as is (U+1F600 stays D83D DE00); only a surrogate without its
        // partner reaches the escape below.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += unit;
            out += text[++i];
        } else if (unit < 0x20 || IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit == 0x2028 || unit == 0x2029) {
            AppendUnicodeEscape(out, unit);
        } else {
            out += unit;
        }
    }
    out += u'"';
}

// Appends one field in the style's format; jsonl fields are written by the row functions.
void AppendField(std::u16string& out, const ReportStyle& style, std::u16string_view text) {
    // Jsonl never gets here, because the row functions return before calling this, so the else
    // branch means tsv.
    if (style.format == ReportFormat::Csv) {
        AppendCsvField(out, text);
    } else {
        AppendTsvField(out, text);
    }
}

char16_t Separator(const ReportStyle& style) { return style.format == ReportFormat::Csv ? u',' : u'\t'; }

// Tsv leaves the switch and takes the caller's chosen line end.
std::u16string_view RowEnd(const ReportStyle& style) {
    switch (style.format) {
        case ReportFormat::Csv: return u"\r\n";
        case ReportFormat::Jsonl: return u"\n";
        case ReportFormat::Tsv: break;
    }
    return style.tsvLineEnd;
}

void AppendHeader(std::u16string& out, const ReportStyle& style, std::initializer_list<std::string_view> names) {
    // Jsonl has no header row, because each object names its own keys.
    if (style.format == ReportFormat::Jsonl) return;
    // The byte-order mark tells spreadsheet programs that the file is UTF-8.
    if (style.format == ReportFormat::Csv) out += u'\uFEFF';
    bool first = true;
    for (const std::string_view name : names) {
        if (!first) out += Separator(style);
        AppendAscii(out, name);
        first = false;
    }
    out += RowEnd(style);
}

// Appends `"name":` to a jsonl object, after a comma unless it is the first key.
void AppendKey(std::u16string& out, std::string_view name, bool first = false) {
    if (!first) out += u',';
    out += u'"';
    AppendAscii(out, name);
    out += u"\":";
}

std::u16string LinesText(std::span<const std::size_t> lines) {
    std::u16string text;
    for (const std::size_t line : lines) {
        if (!text.empty()) text += u' ';
        AppendNumber(text, line);
    }
    return text;
}

}  // namespace

// The match is case-sensitive, so "CSV" returns nothing.
std::optional<ReportFormat> ReportFormatFromName(std::string_view name) {
    if (name == "tsv") return ReportFormat::Tsv;
    if (name == "csv") return ReportFormat::Csv;
    if (name == "jsonl") return ReportFormat::Jsonl;
    return std::nullopt;
}

// std::to_chars without a precision writes the shortest round-tripping text, fixed or scientific,
// whichever is shorter (0.75 gives "0.75"); 32 chars is more than the longest such text for a
// double.
std::string FormatScore(double score) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), score);
    return std::string(buffer.data(), result.ptr);
}

void AppendRemovalHeader(std::u16string& out, const ReportStyle& style) {
    // The file column appears only with withFiles, matching the extra field in each row.
    if (style.withFiles) {
        AppendHeader(out, style, {"line", "title", "removed_by_line", "removed_by_title", "score", "removed_by_file"});
    } else {
        AppendHeader(out, style, {"line", "title", "removed_by_line", "removed_by_title", "score"});
    }
}

void AppendRemovalRow(std::u16string& out, const ReportStyle& style, const RemovalRecord& record) {
    if (style.format == ReportFormat::Jsonl) {
        out += u'{';
        AppendKey(out, "line", true);
        AppendNumber(out, record.line);
        AppendKey(out, "title");
        AppendJsonString(out, record.title);
        AppendKey(out, "removed_by_line");
        AppendNumber(out, record.keptLine);
        AppendKey(out, "removed_by_title");
        AppendJsonString(out, record.keptTitle);
        AppendKey(out, "score");
        AppendAscii(out, FormatScore(record.score));
        // In jsonl this key depends on the record, not on withFiles: it is written whenever the
        // kept title came from an archive file.
        if (!record.keptFile.empty()) {
            AppendKey(out, "removed_by_file");
            AppendJsonString(out, record.keptFile);
        }
        out += u'}';
        out += RowEnd(style);
        return;
    }
    const char16_t separator = Separator(style);
    AppendNumber(out, record.line);
    out += separator;
    AppendField(out, style, record.title);
    out += separator;
    AppendNumber(out, record.keptLine);
    out += separator;
    AppendField(out, style, record.keptTitle);
    out += separator;
    AppendAscii(out, FormatScore(record.score));
    // Tsv and csv keep a fixed column count set by withFiles, so a title kept from the input gets
    // an empty file field.
    if (style.withFiles) {
        out += separator;
        AppendField(out, style, record.keptFile);
    }
    out += RowEnd(style);
}

void AppendCountsHeader(std::u16string& out, const ReportStyle& style) {
    if (style.withFiles) {
        AppendHeader(out, style, {"count", "line", "title", "removed_lines", "file"});
    } else {
        AppendHeader(out, style, {"count", "line", "title", "removed_lines"});
    }
}

void AppendCountsRow(std::u16string& out, const ReportStyle& style, const KeptCountRecord& record) {
    if (style.format == ReportFormat::Jsonl) {
        out += u'{';
        AppendKey(out, "count", true);
        // count is derived from removedLines, so it always equals the array's length.
        AppendNumber(out, record.removedLines.size());
        AppendKey(out, "line");
        AppendNumber(out, record.line);
        AppendKey(out, "title");
        AppendJsonString(out, record.title);
        AppendKey(out, "removed_lines");
        out += u'[';
        for (std::size_t k = 0; k < record.removedLines.size(); ++k) {
            if (k != 0) out += u',';
            AppendNumber(out, record.removedLines[k]);
        }
        out += u']';
        if (!record.file.empty()) {
            AppendKey(out, "file");
            AppendJsonString(out, record.file);
        }
        out += u'}';
        out += RowEnd(style);
        return;
    }
    const char16_t separator = Separator(style);
    AppendNumber(out, record.removedLines.size());
    out += separator;
    AppendNumber(out, record.line);
    out += separator;
    AppendField(out, style, record.title);
    out += separator;
    out += LinesText(record.removedLines);
    if (style.withFiles) {
        out += separator;
        AppendField(out, style, record.file);
    }
    out += RowEnd(style);
}

// If Qt has no converter named UTF-8, csv and jsonl fall back to the chosen encoding.
TitleEncoding ReportEncoding(ReportFormat format, const TitleEncoding& chosen) {
    if (format == ReportFormat::Tsv) return chosen;
    const auto utf8 = TitleEncoding::FromName(QStringLiteral("UTF-8"));
    return utf8 ? *utf8 : chosen;
}

}  // namespace quenfold
