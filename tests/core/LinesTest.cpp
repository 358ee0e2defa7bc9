/*
 * Checks how text breaks into titles and back. SplitLines takes CRLF, a lone LF and a lone CR each
 * as one break, and keeps spaces and tabs. A final break adds no empty title. JoinLines ends every
 * title with CRLF, so a split restores the list. EditorLineCount counts CRLF lines only.
 */
#include <gtest/gtest.h>

#include "similarity/Lines.h"

using quenfold::EditorLineCount;
using quenfold::JoinLines;
using quenfold::SplitLines;
using quenfold::TitleList;

namespace {

struct SplitCase {
    std::u16string text;
    TitleList titles;
};

TEST(SplitLines, BreaksAndEmptyTitles) {
    // LF followed by CR is two breaks, not one, as a\n\rb shows.
    const SplitCase cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\r\nb\r\n", {u"a", u"b"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"a\r\rb", {u"a", u"", u"b"}},
        {u"a\rb", {u"a", u"b"}},
        {u"a\nb", {u"a", u"b"}},
        {u"\r\n", {u""}},
        {u"\r\n\r\n", {u"", u""}},
        {u"\n", {u""}},
        {u"\r", {u""}},
        {u" a \t\r\n", {u" a \t"}},
        {u"北京\r\n𠮷野家", {u"北京", u"𠮷野家"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.titles) << "text of " << c.text.size() << " units";
    }
}

TEST(JoinLines, EveryTitleEndsWithCrLf) {
    EXPECT_EQ(JoinLines({}), u"");
    EXPECT_EQ(JoinLines({u""}), u"\r\n");
    EXPECT_EQ(JoinLines({u"a", u"b"}), u"a\r\nb\r\n");
    EXPECT_EQ(JoinLines({u"a", u"", u"b"}), u"a\r\n\r\nb\r\n");
}

TEST(JoinLines, SplitRestoresTheList) {
    const TitleList titles = {u"a", u"", u"北京欢迎你", u"", u"x y"};
    EXPECT_EQ(SplitLines(JoinLines(titles)), titles);
}

TEST(EditorLineCount, EmptyLastLineIsNotCounted) {
    // A lone LF is no break here, so a\nb counts as one line. A trailing CRLF adds no line.
    const std::pair<std::u16string, std::size_t> cases[] = {
        {u"", 0},          {u"a", 1},    {u"a\r\n", 1},           {u"a\r\nb", 2},       {u"\r\n", 1},
        {u"a\r\n\r\n", 2}, {u"a\nb", 1}, {u"a\r\nb\r\nc\r\n", 3}, {u"\r\n\r\n\r\n", 3},
    };
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(EditorLineCount(text), count) << "text of " << text.size() << " units";
    }
}

}  // namespace
