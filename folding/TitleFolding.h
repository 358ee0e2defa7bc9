#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "similarity/Title.h"

// Folding titles before they are compared, never in what is written out: variants that the
// plain measure counts as edits become the same text. Unicode properties and case folding
// come from ICU, Traditional-to-Simplified conversion from OpenCC.

namespace quenfold {

// The folds a FoldSet may hold; any together.
enum FoldKind : unsigned {
    kFoldWidth = 1u << 0,  // full-width and half-width forms to their usual ones (Ａ to A, 　 to space, ｶ to カ)
    kFoldSpace = 1u << 1,  // drop whitespace (Unicode White_Space)
    kFoldPunct = 1u << 2,  // drop punctuation (Unicode P* categories, Chinese and Western)
    kFoldCase = 1u << 3,   // full Unicode case folding, not A-Z only
    kFoldT2s = 1u << 4,    // Traditional Chinese to Simplified (OpenCC's t2s, with its phrases)
};
using FoldSet = unsigned;

// Returns the folds of a comma-separated list of names (width, space, punct, case, t2s; each
// may repeat), or nothing when the list is empty or holds anything else.
std::optional<FoldSet> ParseFoldList(std::string_view list);

// The fold names, comma-separated, for messages and help.
inline constexpr std::string_view kFoldNames = "width, space, punct, case, t2s";

// Folding cannot start: the conversion data OpenCC needs cannot be loaded.
class FoldUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Folds titles by the folds of a set, always in the same order whatever the order asked:
// width, t2s, case, space, punct (so full-width letters are case-folded and an ideographic
// space is dropped as a space). A title is folded on its own: lone surrogates, and any other
// code unit no fold changes, stay as they are.
class TitleFolder {
public:
    // Prepares the folds. Throws FoldUnavailable when t2s is asked for and its data cannot be
    // loaded.
    explicit TitleFolder(FoldSet folds);
    ~TitleFolder();
    TitleFolder(TitleFolder&&) noexcept;
    TitleFolder& operator=(TitleFolder&&) noexcept;

    // Returns the folded title.
    Title Fold(TitleView title) const;

private:
    struct Converter;
    FoldSet folds_;
    std::unique_ptr<Converter> converter_;  // OpenCC's, when t2s is asked for
};

// Returns the folded titles of the list, in order, shared among `threads` threads (0 counts
// as 1). Throws FoldUnavailable as TitleFolder does, and std::bad_alloc when out of memory.
TitleList FoldTitles(const TitleList& titles, FoldSet folds, unsigned threads);

}  // namespace quenfold
