/*
 * Converts between an editor text and a list of titles. SplitLines cuts the text at CR, LF or CR
 * LF. Both JoinLines write each title followed by a line end through one Join, which sizes the
 * result first. EditorLineCount counts lines as CR LF separates them.
 */
#include "similarity/Lines.h"

namespace quenfold {

namespace {
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr std::u16string_view kCRLF = u"\r\n";
}  // namespace

TitleList SplitLines(std::u16string_view text) {
    TitleList titles;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", pos);
        if (end == std::u16string_view::npos) end = text.size();
        titles.emplace_back(text.substr(pos, end - pos));
        pos = end;
        // Skipping one CR and then one LF makes CR LF a single break, while LF CR makes two: in
        // "a\n\rb" the CR starts an empty title before "b".
        if (pos < text.size() && text[pos] == kCR) ++pos;
        if (pos < text.size() && text[pos] == kLF) ++pos;
    }
    return titles;
}

namespace {

// Returns the titles that titleAt gives for 0 .. count - 1, each followed by lineEnd.
template <typename TitleAt>
std::u16string Join(std::size_t count, TitleAt titleAt, std::u16string_view lineEnd) {
    std::size_t size = 0;
    // A first pass sums the sizes so that the text reserves once and the appends never reallocate.
    for (std::size_t k = 0; k < count; ++k) size += titleAt(k).size() + lineEnd.size();
    std::u16string text;
    text.reserve(size);
    for (std::size_t k = 0; k < count; ++k) {
        text += titleAt(k);
        text += lineEnd;
    }
    return text;
}

}  // namespace

std::u16string JoinLines(const TitleList& titles, std::u16string_view lineEnd) {
    return Join(
        titles.size(), [&](std::size_t k) -> const Title& { return titles[k]; }, lineEnd);
}

std::u16string JoinLines(const TitleList& titles, std::span<const std::size_t> indices, std::u16string_view lineEnd) {
    return Join(
        indices.size(), [&](std::size_t k) -> const Title& { return titles[indices[k]]; }, lineEnd);
}

std::size_t EditorLineCount(std::u16string_view text) {
    if (text.empty()) return 0;
    std::size_t lines = 1;
    // Only CR LF pairs count here; a lone CR or LF stays inside its line, so "a\nb" counts 1.
    for (std::size_t pos = text.find(kCRLF); pos != std::u16string_view::npos;
         pos = text.find(kCRLF, pos + kCRLF.size())) {
        ++lines;
    }
    // The line after a final CR LF is empty and is not counted.
    if (text.ends_with(kCRLF)) --lines;
    return lines;
}

}  // namespace quenfold
