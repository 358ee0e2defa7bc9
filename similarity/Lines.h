#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "similarity/Title.h"

namespace quenfold {

// Returns the titles of an editor text. A title runs up to the next CR, LF or the end;
// after it one CR and then one LF are skipped. A break at the very end adds no title,
// and the empty text gives the empty list.
TitleList SplitLines(std::u16string_view text);

// Returns the text of a list: every title followed by `lineEnd`, the last one included (with
// CR LF, the editor text of the list).
std::u16string JoinLines(const TitleList& titles, std::u16string_view lineEnd = u"\r\n");

// Returns the text of the titles at `indices` (each < titles.size()), in that order, each
// followed by `lineEnd`.
std::u16string JoinLines(const TitleList& titles, std::span<const std::size_t> indices, std::u16string_view lineEnd);

// Returns the line count of an editor text: lines separated by CR LF, minus one when the
// last line is empty. Only the empty text counts 0.
std::size_t EditorLineCount(std::u16string_view text);

}  // namespace quenfold
