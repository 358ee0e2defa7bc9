/*
 * Folds titles before they are compared, using ICU for width, case, whitespace and punctuation,
 * and OpenCC for Traditional-to-Simplified. ParseFoldList turns names into a FoldSet. A
 * TitleFolder built from that set loads the OpenCC converter once, and its Fold then runs the
 * chosen steps in a fixed order, each step producing a new Title. The code-point helpers walk
 * UTF-16 with ICU macros and treat a lone surrogate as one code point. FoldTitles gives each
 * worker its own folder and splits the list into contiguous slices.
 */
#include "folding/TitleFolding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <opencc/SimpleConverter.hpp>

#include <algorithm>
#include <vector>

#include "similarity/WorkTeam.h"

namespace quenfold {

namespace {

// Returns the title with each code point replaced by what `map` appends for it; `map`
// returns false to keep the code point as it is. Lone surrogates are code points here.
template <typename Map>
Title MapCodePoints(TitleView title, Map&& map) {
    Title out;
    out.reserve(title.size());
    const auto* units = reinterpret_cast<const UChar*>(title.data());
    const auto length = static_cast<int32_t>(title.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // U16_NEXT moves i past one code point: two units for a valid pair, one for a lone
        // surrogate. So start..i is exactly the span copied back when map declines.
        U16_NEXT(units, i, length, c);
        if (!map(c, out))
            out.append(title.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

// Writes c as one unit or as a surrogate pair; for example, U+1F600 becomes D83D DE00.
void AppendCodePoint(Title& out, UChar32 c) {
    if (c <= 0xFFFF) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(U16_LEAD(c));
        out += static_cast<char16_t>(U16_TRAIL(c));
    }
}

// Full-width and half-width forms (decomposition type <wide> or <narrow>) become the
// characters they are forms of: their compatibility decomposition, always one character.
Title FoldWidth(TitleView title) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    // Without the NFKC data the title comes back unfolded, rather than failing.
    if (U_FAILURE(status)) return Title(title);
    return MapCodePoints(title, [&](UChar32 c, Title& out) {
        const auto type = static_cast<UDecompositionType>(u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE));
        if (type != U_DT_WIDE && type != U_DT_NARROW) return false;
        UChar decomposition[8];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = unorm2_getRawDecomposition(nfkc, c, decomposition, 8, &error);
        // A failed lookup, or no raw decomposition (length <= 0), keeps the code point as it is.
        if (U_FAILURE(error) || length <= 0) return false;
        out.append(reinterpret_cast<const char16_t*>(decomposition), static_cast<std::size_t>(length));
        return true;
    });
}

Title FoldCase(TitleView title) {
    const auto* source = reinterpret_cast<const UChar*>(title.data());
    const auto length = static_cast<int32_t>(title.size());
    // Full folding grows a code point to at most three.
    Title out(title.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t folded = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), source,
                                         length, U_FOLD_CASE_DEFAULT, &status);
    // On any ICU error the title is returned unfolded.
    if (U_FAILURE(status)) return Title(title);
    // folded is the length u_strFoldCase wrote, so the spare units are trimmed.
    out.resize(static_cast<std::size_t>(folded));
    return out;
}

template <typename Drop>
Title DropCodePoints(TitleView title, Drop&& drop) {
    // Drops a code point when drop returns nonzero: map then reports success having appended
    // nothing. u_isUWhiteSpace and u_ispunct fit here.
    return MapCodePoints(title, [&](UChar32 c, Title&) { return drop(c) != 0; });
}

// Encodes by hand, each unit or valid pair as one sequence. Convert passes only runs free of NUL
// and lone surrogates. Example: U+4E2D gives E4 B8 AD.
std::string Utf8Of(TitleView run) {
    std::string out;
    out.reserve(run.size() * 3);
    for (std::size_t i = 0; i < run.size(); ++i) {
        char32_t c = run[i];
        if (U16_IS_LEAD(c) && i + 1 < run.size() && U16_IS_TRAIL(run[i + 1])) c = U16_GET_SUPPLEMENTARY(c, run[++i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void AppendUtf16Of(Title& out, std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT reports malformed bytes as a negative value; these become U+FFFD.
        AppendCodePoint(out, c < 0 ? 0xFFFD : c);
    }
}

}  // namespace

// Splits on commas and ORs in each name's bit. An empty list, or an empty item such as in
// "case,,width" or after a trailing comma, yields an empty name and so nothing.
std::optional<FoldSet> ParseFoldList(std::string_view list) {
    FoldSet folds = 0;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name == "width") {
            folds |= kFoldWidth;
        } else if (name == "space") {
            folds |= kFoldSpace;
        } else if (name == "punct") {
            folds |= kFoldPunct;
        } else if (name == "case") {
            folds |= kFoldCase;
        } else if (name == "t2s") {
            folds |= kFoldT2s;
        } else {
            return std::nullopt;
        }
        // The last item has no comma after it, so the set is complete.
        if (comma == std::string_view::npos) return folds;
        list.remove_prefix(comma + 1);
    }
}

struct TitleFolder::Converter {
    opencc::SimpleConverter converter;

    // OpenCC reads UTF-8 and stops at a NUL byte, and UTF-8 holds no lone surrogate: the runs
    // between such units are converted, and the units themselves kept.
    Title Convert(TitleView title) const {
        Title out;
        out.reserve(title.size());
        std::size_t start = 0;
        // i runs one past the end so that the final run is flushed.
        for (std::size_t i = 0; i <= title.size(); ++i) {
            bool keep = false;
            if (i < title.size()) {
                const char16_t unit = title[i];
                // A valid pair is skipped whole and stays inside the current run.
                if (U16_IS_LEAD(unit) && i + 1 < title.size() && U16_IS_TRAIL(title[i + 1])) {
                    ++i;
                    continue;
                }
                // A NUL or lone surrogate ends the run. For "AB", NUL, "C": "AB" is converted, the
                // NUL is copied, then "C" is converted.
                keep = unit == 0 || U16_IS_SURROGATE(unit);
                if (!keep) continue;
            }
            if (i > start) AppendUtf16Of(out, converter.Convert(Utf8Of(title.substr(start, i - start))));
            if (keep) out += title[i];
            start = i + 1;
        }
        return out;
    }
};

TitleFolder::TitleFolder(FoldSet folds) : folds_(folds) {
    // Without t2s no converter is loaded; converter_ stays null, which Fold reads as t2s being
    // off.
    if ((folds_ & kFoldT2s) == 0) return;
    try {
        converter_ = std::unique_ptr<Converter>(new Converter{opencc::SimpleConverter("t2s.json")});
    } catch (const std::bad_alloc&) {
        // Out-of-memory passes through unchanged; every other OpenCC error becomes FoldUnavailable
        // with the cause appended.
        throw;
    } catch (const std::exception& e) {
        throw FoldUnavailable(std::string("cannot load the Traditional-to-Simplified data (OpenCC's t2s.json): ") +
                              e.what());
    }
}

TitleFolder::~TitleFolder() = default;
TitleFolder::TitleFolder(TitleFolder&&) noexcept = default;
TitleFolder& TitleFolder::operator=(TitleFolder&&) noexcept = default;

Title TitleFolder::Fold(TitleView title) const {
    Title folded(title);
    if (folds_ & kFoldWidth) folded = FoldWidth(folded);
    if (converter_) folded = converter_->Convert(folded);
    if (folds_ & kFoldCase) folded = FoldCase(folded);
    if (folds_ & kFoldSpace) folded = DropCodePoints(folded, u_isUWhiteSpace);
    if (folds_ & kFoldPunct) folded = DropCodePoints(folded, u_ispunct);
    return folded;
}

TitleList FoldTitles(const TitleList& titles, FoldSet folds, unsigned threads) {
    TitleList folded(titles.size());
    // Lists under 1024 titles are folded on one thread; threads of 0 becomes 1.
    WorkTeam team(titles.size() < 1024 ? 1u : std::max(1u, threads));
    // A folder for each member, made here one after another: OpenCC's converters are not
    // promised to be shared, nor to be loaded at the same time, safely.
    std::vector<TitleFolder> folders;
    folders.reserve(team.size());
    // Loading can throw FoldUnavailable here, before any task starts.
    for (unsigned member = 0; member < team.size(); ++member) folders.emplace_back(folds);
    const std::size_t tasks = team.TaskCount(titles.size(), 256);
    team.ForEachTask(tasks, [&](unsigned member, std::size_t task) {
        // Task t covers titles n*t/tasks up to n*(t+1)/tasks, so the slices tile the list; 10
        // titles in 3 tasks give 0-3, 3-6 and 6-10. Each folded[k] is written by one task only.
        for (std::size_t k = titles.size() * task / tasks; k < titles.size() * (task + 1) / tasks; ++k) {
            // Indexed by member, so no two threads share a folder.
            folded[k] = folders[member].Fold(titles[k]);
        }
    });
    return folded;
}

}  // namespace quenfold
