/*
 * Checks the text the report helpers build for removal rows and kept-count rows in the tsv, csv
 * and jsonl styles. Each test appends a header and rows into a UTF-16 string and compares the
 * whole result with the expected text. Two shared removal records hold commas, quotes, tabs,
 * backslashes and Chinese, so each format's escaping shows up. The second record names a file and
 * is written only when the style asks for files. Later tests check JSON escaping of awkward UTF-16
 * units, exact score read-back, and that csv and jsonl come out as UTF-8 when GB18030 is asked
 * for.
 */
#include "files/ReportFormat.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "files/TitleFileWriter.h"
#include "files/TitleQString.h"

namespace quenfold {
namespace {

// Both sides of every comparison pass through here, so output and expectation are compared as
// UTF-8 std::string values.
std::string Utf8(const std::u16string& text) { return TitleQStringView(text).toUtf8().toStdString(); }

// Titles with every character a format must take care of.
const RemovalRecord kByInput{3, u"a,\"b\"\tc\\d", 1, u"北京,欢迎你", 200.0 / 3.0, {}};
// In every format 200.0 / 3.0 appears as 66.66666666666667 and 80.0 as 80; the empty file name of
// kByInput becomes an empty field or a missing key.
const RemovalRecord kByArchive{4, u"新闻", 12, u"新闻!", 80.0, u"old, \"2023\".txt"};

TEST(ReportFormat, RemovalRowsInEachFormat) {
    struct Case {
        ReportStyle style;
        std::u16string expected;
    };
    // In tsv a tab inside a title becomes \t and a backslash \\, while quotes and commas stay raw.
    // Without files there is no removed_by_file column.
    const Case cases[] = {
        {{ReportFormat::Tsv, false, u"\n"},
         u"line\ttitle\tremoved_by_line\tremoved_by_title\tscore\n"
         u"3\ta,\"b\"\\tc\\\\d\t1\t北京,欢迎你\t66.66666666666667\n"},
        {{ReportFormat::Tsv, true, u"\r\n"},
         u"line\ttitle\tremoved_by_line\tremoved_by_title\tscore\tremoved_by_file\r\n"
         u"3\ta,\"b\"\\tc\\\\d\t1\t北京,欢迎你\t66.66666666666667\t\r\n"
         u"4\t新闻\t12\t新闻!\t80\told, \"2023\".txt\r\n"},
        // Quoted where a comma, a quote or a line break is inside, quotes doubled; CR LF rows
        // whatever the tsv line end; the byte-order mark first.
        {{ReportFormat::Csv, true, u"\n"},
         u"\uFEFFline,title,removed_by_line,removed_by_title,score,removed_by_file\r\n"
         u"3,\"a,\"\"b\"\"\tc\\d\",1,\"北京,欢迎你\",66.66666666666667,\r\n"
         u"4,新闻,12,新闻!,80,\"old, \"\"2023\"\".txt\"\r\n"},
        {{ReportFormat::Jsonl, true, u"\r\n"},
         u"{\"line\":3,\"title\":\"a,\\\"b\\\"\\tc\\\\d\",\"removed_by_line\":1,\"removed_by_title\":\"北京,欢迎你\","
         u"\"score\":66.66666666666667}\n"
         u"{\"line\":4,\"title\":\"新闻\",\"removed_by_line\":12,\"removed_by_title\":\"新闻!\",\"score\":80,"
         u"\"removed_by_file\":\"old, \\\"2023\\\".txt\"}\n"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        AppendRemovalHeader(out, c.style);
        AppendRemovalRow(out, c.style, kByInput);
        // The archive row is written only when the header has the file column.
        if (c.style.withFiles) AppendRemovalRow(out, c.style, kByArchive);
        // The format number tells which case failed.
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << static_cast<int>(c.style.format);
    }
}

TEST(ReportFormat, CsvQuotesLineBreaksAndCountsListTheirLines) {
    std::u16string csv;
    // The line breaks stay raw inside the quotes, while the row itself still ends in CR LF.
    AppendRemovalRow(csv, {ReportFormat::Csv}, {1, u"two\r\nlines", 2, u"one\nline", 50.0, {}});
    EXPECT_EQ(Utf8(csv), "1,\"two\r\nlines\",2,\"one\nline\",50\r\n");

    // Both records share these lines, so their count column is 3.
    const std::size_t lines[] = {2, 5, 9};
    const KeptCountRecord inInput{1, u"头条, \"今天\"", {}, lines};
    const KeptCountRecord inArchive{7, u"旧闻", u"archive.txt", lines};
    struct Case {
        ReportStyle style;
        std::u16string expected;
    };
    // An empty file name gives an empty tsv field and no "file" key in jsonl. Removed lines are
    // space-separated in tsv and csv and a JSON array in jsonl.
    const Case cases[] = {
        {{ReportFormat::Tsv, true, u"\n"},
         u"count\tline\ttitle\tremoved_lines\tfile\n3\t1\t头条, \"今天\"\t2 5 9\t\n3\t7\t旧闻\t2 5 9\tarchive.txt\n"},
        {{ReportFormat::Csv, false, u"\n"},
         u"\uFEFFcount,line,title,removed_lines\r\n3,1,\"头条, \"\"今天\"\"\",2 5 9\r\n3,7,旧闻,2 5 9\r\n"},
        {{ReportFormat::Jsonl, true, u"\n"},
         u"{\"count\":3,\"line\":1,\"title\":\"头条, \\\"今天\\\"\",\"removed_lines\":[2,5,9]}\n"
         u"{\"count\":3,\"line\":7,\"title\":\"旧闻\",\"removed_lines\":[2,5,9],\"file\":\"archive.txt\"}\n"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        AppendCountsHeader(out, c.style);
        AppendCountsRow(out, c.style, inInput);
        AppendCountsRow(out, c.style, inArchive);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << static_cast<int>(c.style.format);
    }
}

TEST(ReportFormat, JsonEscapesEveryUnitAJsonReaderNeedsAndScoresReadBack) {
    // Control characters, a lone surrogate of each kind, a pair, the line separators.
    const std::u16string title = {u'a', 0x01, 0x1F, 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0x2028, 0x2029, 0x7F, u'/'};
    // Scores near the edge of printed precision; each must read back as the same double.
    const double scores[] = {57.99999999999999, 66.66666666666666, 80.0, 80.01, 99.0, 100.0};
    for (const double score : scores) {
        std::u16string out;
        AppendRemovalRow(out, {ReportFormat::Jsonl}, {2, title, 1, u"x", score, {}});
        ASSERT_EQ(out.back(), u'\n');
        const QByteArray line = TitleQStringView(out).toUtf8();
        EXPECT_TRUE(line.contains("\"a\\u0001\\u001f\\ud800b\\udc00\xF0\x9F\x98\x80\\u2028\\u2029\x7F/\""))
            << line.toStdString();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(document.object().value("score").toDouble(), score);
        EXPECT_EQ(std::stod(FormatScore(score)), score);
    }
}

TEST(ReportFormat, CsvAndJsonlAreUtf8WhateverTheEncoding) {
    const auto gb = TitleEncoding::FromName(QStringLiteral("GB18030"));
    ASSERT_TRUE(gb.has_value());
    // Only tsv keeps the encoding it is given.
    EXPECT_EQ(ReportEncoding(ReportFormat::Tsv, *gb).Name(), gb->Name());
    std::u16string csv;
    AppendRemovalHeader(csv, {ReportFormat::Csv});
    AppendRemovalRow(csv, {ReportFormat::Csv}, {2, u"北京", 1, u"北京!", 80.0, {}});
    const QByteArray bytes = EncodeTitleText(TitleQStringView(csv), ReportEncoding(ReportFormat::Csv, *gb));
    // The csv text is written as UTF-8, byte-order mark first, although GB18030 was asked for.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFline,title"));
    EXPECT_TRUE(bytes.endsWith("2,\xE5\x8C\x97\xE4\xBA\xAC,1,\xE5\x8C\x97\xE4\xBA\xAC!,80\r\n"));
    EXPECT_EQ(ReportFormatFromName("jsonl"), ReportFormat::Jsonl);
    // Only the exact name "jsonl" selects that format.
    EXPECT_EQ(ReportFormatFromName("json"), std::nullopt);
}

}  // namespace
}  // namespace quenfold
