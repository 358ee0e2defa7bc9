#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenfold {

// A title is a sequence of UTF-16 code units; lengths and positions count code units,
// so a character outside the Basic Multilingual Plane counts two.
using Title = std::u16string;
using TitleView = std::u16string_view;

// An ordered list of titles, one per line; duplicates and empty titles are allowed.
using TitleList = std::vector<Title>;

}  // namespace quenfold
