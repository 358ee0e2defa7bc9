#include <gtest/gtest.h>

#include <string>

#include "folding/TitleFolding.h"

using namespace quenfold;

namespace {

std::string Shown(const Title& title) {
    std::string out;
    for (const char16_t unit : title) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, unit < 0x80 ? "%c" : "<%04X>", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

TEST(TitleFolding, EachFoldOnItsOwn) {
    struct Case {
        FoldSet folds;
        const char16_t* title;
        const char16_t* folded;
    };
    const Case cases[] = {
        // Full-width letters, digits, punctuation and the ideographic space; half-width katakana
        // and the half-width forms of CJK punctuation; ordinary text unchanged.
        {kFoldWidth, u"ＡＢＣ　１２３！（新）", u"ABC 123!(新)"},
        {kFoldWidth, u"ｶﾀｶﾅ｡￥", u"カタカナ。¥"},
        {kFoldWidth, u"北京 Beijing 2024", u"北京 Beijing 2024"},
        // Whitespace of every kind, the ideographic space included; other units stay.
        {kFoldSpace, u"北京 欢迎\t你\u3000!\u00a0x", u"北京欢迎你!x"},
        // Punctuation, Chinese and Western; symbols such as $ + = ~ are not punctuation.
        {kFoldPunct, u"你好，世界！「新闻」—…《书》Hello, world! $5+3=8 ~", u"你好世界新闻书Hello world $5+3=8 ~"},
        // Full case folding: beyond A-Z, and one character may fold to several.
        {kFoldCase, u"Straße ΣΑΣ Ärger ÉCOLE", u"strasse σασ ärger école"},
        // Traditional to Simplified, phrase by phrase: 乾淨 becomes 干净, the name 乾隆 stays.
        {kFoldT2s, u"頭條新聞：台灣體育 乾淨 乾隆", u"头条新闻：台湾体育 干净 乾隆"},
        {kFoldT2s, u"头条新闻 already simplified, ASCII & 😀", u"头条新闻 already simplified, ASCII & 😀"},
        // Units no conversion can take are kept where they stand.
        {kFoldT2s, u"\xD800頭\0條\xDC00", u"\xD800头\0条\xDC00"},
        {0, u"Ａ 頭，", u"Ａ 頭，"},
    };
    for (const Case& c : cases) {
        // The NUL case is spelled with its length, since the literal holds a NUL.
        const bool withNul = c.title[0] == 0xD800;
        const TitleView title = withNul ? TitleView(c.title, 5) : TitleView(c.title);
        const TitleView folded = withNul ? TitleView(c.folded, 5) : TitleView(c.folded);
        EXPECT_EQ(TitleFolder(c.folds).Fold(title), folded)
            << Shown(Title(title)) << " gave " << Shown(TitleFolder(c.folds).Fold(title));
    }
}

TEST(TitleFolding, FoldsTogetherInAFixedOrder) {
    const FoldSet all = kFoldWidth | kFoldSpace | kFoldPunct | kFoldCase | kFoldT2s;
    // Width before case and space: full-width letters are case-folded and the ideographic space
    // dropped; t2s before punct, so phrases are converted whole.
    EXPECT_EQ(TitleFolder(all).Fold(u"ＧＯＯＤ　Ｎｅｗｓ，頭條！乾淨"), u"goodnews头条干净");
    EXPECT_EQ(TitleFolder(kFoldCase).Fold(u"ＡＢ"), u"ａｂ");
    EXPECT_EQ(TitleFolder(kFoldWidth | kFoldCase).Fold(u"ＡＢ"), u"ab");
}

TEST(TitleFolding, ListsParseAndWholeListsFoldAlikeOnEveryThread) {
    EXPECT_EQ(ParseFoldList("width"), FoldSet{kFoldWidth});
    EXPECT_EQ(ParseFoldList("t2s,case,width,width"), FoldSet{kFoldT2s | kFoldCase | kFoldWidth});
    EXPECT_EQ(ParseFoldList("space,punct"), FoldSet{kFoldSpace | kFoldPunct});
    for (const char* bad : {"", "width,", ",width", "Width", "width, space", "s2t", "width,,case"}) {
        EXPECT_EQ(ParseFoldList(bad), std::nullopt) << bad;
    }

    TitleList titles;
    for (int k = 0; k < 5000; ++k)
        titles.push_back(u"頭條 Ｎｏ." + std::u16string(1, static_cast<char16_t>(u'A' + k % 26)) + u"，新聞");
    const FoldSet folds = kFoldWidth | kFoldT2s | kFoldCase | kFoldPunct;
    const TitleList folded = FoldTitles(titles, folds, 3);
    ASSERT_EQ(folded.size(), titles.size());
    const TitleFolder folder(folds);
    for (std::size_t k = 0; k < titles.size(); ++k) EXPECT_EQ(folded[k], folder.Fold(titles[k])) << k;
    EXPECT_EQ(folded[1], u"头条 nob新闻");
}

}  // namespace
