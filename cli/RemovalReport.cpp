/*
 * Writes the tab-separated removal report for a single list of input titles. It gives 1-based line
 * numbers and scores in their shortest round-trip decimal form.
 */
#include "cli/RemovalReport.h"

#include <array>
#include <charconv>

namespace quenfold::cli {

namespace {

// Doubling backslashes keeps an escaped tab apart from a title that really holds a backslash
// followed by t.
void AppendEscaped(std::u16string& out, TitleView title) {
    for (char16_t unit : title) {
        if (unit == u'\t') {
            out += u"\\t";
        } else if (unit == u'\\') {
            out += u"\\\\";
        } else {
            out += unit;
        }
    }
}

// Each byte becomes one UTF-16 unit, which is right only for ASCII text such as these numbers.
void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

}  // namespace

std::string FormatScore(double score) {
    std::array<char, 32> buffer{};
    // to_chars with no format gives the shortest text that reads back as the same double, such as
    // "0.8"; 32 characters are more than any double needs.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), score);
    return std::string(buffer.data(), result.ptr);
}

std::u16string FormatRemovalReport(const TitleList& titles, const std::vector<Removal>& removals,
                                   std::u16string_view lineEnd) {
    std::u16string out = u"line\ttitle\tremoved_by_line\tremoved_by_title\tscore";
    out += lineEnd;
    for (const Removal& removal : removals) {
        AppendAscii(out, std::to_string(removal.removed + 1));
        out += u'\t';
        AppendEscaped(out, titles[removal.removed]);
        out += u'\t';
        AppendAscii(out, std::to_string(removal.keptBy + 1));
        out += u'\t';
        AppendEscaped(out, titles[removal.keptBy]);
        out += u'\t';
        AppendAscii(out, FormatScore(removal.score));
        out += lineEnd;
    }
    return out;
}

}  // namespace quenfold::cli
