// The threshold written as text: the command line's strict reading, the editor's lenient one,
// and that the two agree wherever the strict one accepts.
#include <gtest/gtest.h>

#include <string>

#include "similarity/Threshold.h"
#include "similarity/ThresholdText.h"

using namespace quenfold;

namespace {

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(ThresholdArgument, AcceptsOneToNinetyNineWithTwoDecimals) {
    const std::pair<const char*, std::int64_t> good[] = {
        {"1", 100},      {"80", 8000}, {"80.5", 8050}, {"80.01", 8001}, {"99", 9900},
        {"99.00", 9900}, {"1.0", 100}, {"080", 8000},  {"57.99", 5799}, {"0001", 100},
    };
    for (const auto& [text, hundredths] : good) {
        EXPECT_EQ(ParseThresholdHundredths(text), hundredths) << text;
    }
    const char* bad[] = {"",    "0",   "0.99", "99.01", "100",  "80.001", "-5",   "+80", " 80",
                         "80 ", "80.", ".5",   "8e1",   "80,5", "abc",    "1..2", "nan", "99999999999999999999"};
    for (const char* text : bad) {
        EXPECT_EQ(ParseThresholdHundredths(text), std::nullopt) << text;
    }
    // A lone sign, which the editor reads as 0, is no threshold here; nor are full-width digits
    // or a middle dot between digits.
    for (const char* text : {"+", "-", "\xef\xbc\x98\xef\xbc\x90", "8\u00b75"}) {
        EXPECT_EQ(ParseThresholdHundredths(text), std::nullopt) << text;
    }
}

TEST(ThresholdArgument, GivesTheDoubleNearestTheDecimalWritten) {
    // 80.01 and 57.99 are not representable; the threshold must be the nearest double,
    // the one a compiler makes of the literal.
    EXPECT_EQ(ThresholdFromHundredths(*ParseThresholdHundredths("80.01")), 80.01);
    EXPECT_EQ(ThresholdFromHundredths(*ParseThresholdHundredths("57.99")), 57.99);
    EXPECT_EQ(ThresholdFromHundredths(*ParseThresholdHundredths("29")), 29.0);
}

TEST(ThresholdText, ReadsTheEditorsText) {
    using Kind = ThresholdReading::Kind;
    struct Row {
        const char* name;
        std::u16string_view text;
        Kind kind;
        std::int64_t hundredths;
    };
    const Row rows[] = {
        {"empty", u"", Kind::NoValue, 0},
        {"only other characters", u"abc %", Kind::NoValue, 0},
        {"whole", u"80", Kind::Value, 8000},
        {"two decimals", u"80.01", Kind::Value, 8001},
        {"leading zeros", u"080", Kind::Value, 8000},
        {"trailing separator", u"5.", Kind::Value, 500},
        {"leading separator", u".995", Kind::Value, 100},
        {"lone plus", u"+", Kind::Value, 100},
        {"lone minus", u"-", Kind::Value, 100},
        {"negative", u"-50", Kind::Value, 100},
        {"minus zero", u"-0", Kind::Value, 100},
        {"above range", u"150", Kind::Value, 9900},
        {"huge", u"123456789012345678901234567890", Kind::Value, 9900},
        {"below range", u"0.5", Kind::Value, 100},
        {"rounds half up", u"12.345", Kind::Value, 1235},
        {"rounds down", u"12.3449", Kind::Value, 1234},
        {"rounds into the bound", u"98.999", Kind::Value, 9900},
        {"ignores other characters", u"a8b0%", Kind::Value, 8000},
        {"lone separator", u".", Kind::Unreadable, 0},
        {"two separators", u"1.2.3", Kind::Unreadable, 0},
        {"sign after digits", u"5-", Kind::Unreadable, 0},
        {"two signs", u"+-5", Kind::Unreadable, 0},
    };
    for (const Row& row : rows) {
        const ThresholdReading reading = ReadThreshold(row.text, u'.');
        EXPECT_EQ(reading.kind, row.kind) << row.name;
        if (reading.kind == Kind::Value) {
            EXPECT_EQ(reading.hundredths, row.hundredths) << row.name;
        }
    }
    // The separator is the one given: a comma then separates, a full stop is no number character.
    EXPECT_EQ(ReadThreshold(u"80,5", u',').hundredths, 8050);
    EXPECT_EQ(ReadThreshold(u"80.5", u',').hundredths, 9900);
}

TEST(ThresholdText, EditorReadsWhatTheCommandLineAcceptsAlike) {
    // Every value from 0 to 100 in hundredths, in its shortest form, with a leading zero and
    // with two decimals: what the command line accepts, the editor reads as the same value.
    int accepted = 0;
    for (std::int64_t h = 0; h <= 10000; ++h) {
        const std::u16string shortest = ShortestThresholdText(h, u'.');
        const std::u16string twoDecimals =
            ShortestThresholdText(h - h % 100, u'.') + u"." + char16_t(u'0' + h % 100 / 10) + char16_t(u'0' + h % 10);
        const std::u16string forms[] = {shortest, u"0" + shortest, twoDecimals};
        for (const std::u16string& text : forms) {
            const auto strict = ParseThresholdHundredths(Narrow(text));
            if (!strict) continue;
            ++accepted;
            const ThresholdReading reading = ReadThreshold(text, u'.');
            ASSERT_EQ(reading.kind, ThresholdReading::Kind::Value) << Narrow(text);
            EXPECT_EQ(reading.hundredths, *strict) << Narrow(text);
            EXPECT_EQ(*strict, h) << Narrow(text);
        }
    }
    EXPECT_EQ(accepted, 3 * 9801);  // 1 to 99 in all three forms, nothing else
}

TEST(ThresholdText, ShortestTextAndSteps) {
    EXPECT_EQ(ShortestThresholdText(8000, u'.'), u"80");
    EXPECT_EQ(ShortestThresholdText(8050, u','), u"80,5");
    EXPECT_EQ(ShortestThresholdText(8005, u'.'), u"80.05");
    EXPECT_EQ(ShortestThresholdText(100, u'.'), u"1");
    EXPECT_EQ(SteppedThreshold(8050, -1), 7950);
    EXPECT_EQ(SteppedThreshold(9850, 3), 9900);
    EXPECT_EQ(SteppedThreshold(150, -2), 100);
    EXPECT_EQ(SteppedThreshold(std::nullopt, 5), 100);
}

}  // namespace
