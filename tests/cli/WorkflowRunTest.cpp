// quenfold-dedup's workflows, run in the test's own process: new titles against archive files,
// reports in tsv, csv and jsonl, the counts, and folding for comparison.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringEncoder>

#include <random>
#include <string>
#include <vector>

#include "InProcessRun.h"
#include "folding/TitleFolding.h"
#include "similarity/ArchivePass.h"
#include "similarity/Lines.h"
#include "similarity/SimilarityRatio.h"

using namespace quenfold;
using namespace quenfold::testing_cli;

namespace {

// The rows of a report, each a list of fields as text.
using Rows = std::vector<QStringList>;

// Splits on LF, skipping empty lines, and drops one trailing CR so that LF and CR LF files give
// the same rows. Tab escapes inside fields are left as written.
Rows TsvRows(const QString& text) {
    Rows rows;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        rows.push_back(line.chopped(line.endsWith(u'\r') ? 1 : 0).split(u'\t'));
    return rows;
}

// Reads RFC 4180 text: fields separated by commas, quoted ones with doubled quotes inside,
// rows ending with CR LF.
Rows CsvRows(const QString& text) {
    // One row is always open to take fields. Fields are pushed only at a comma or a CR LF, so the
    // text must end with CR LF or its last field is lost.
    Rows rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character and a lone quote ends
            // the quoting.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == u',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    rows.pop_back();  // after the last CR LF
    return rows;
}

// Returns the jsonl objects as rows in the order of `keys`; a missing key gives "".
Rows JsonlRows(const QByteArray& text, const QStringList& keys) {
    Rows rows;
    // Splitting on '\n' leaves an empty piece after the final newline, which the next line skips.
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        // A line that fails to parse is still added as a row, with every field empty, so the row
        // comparison fails as well.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        QStringList row;
        for (const QString& key : keys) {
            const QJsonValue value = object.value(key);
            if (value.isString()) {
                row.push_back(value.toString());
            } else if (value.isArray()) {
                QStringList numbers;
                // Arrays such as the removed lines become space-separated integers, the way tsv
                // writes "3 6 9".
                for (const QJsonValue& number : value.toArray()) numbers.push_back(QString::number(number.toInteger()));
                row.push_back(numbers.join(u' '));
            } else if (value.isDouble()) {
                // Integers as integers; scores as the shortest text of their double, as tsv writes them.
                const double number = value.toDouble();
                // For example, 2 gives "2", while 83.33333333333334 does not equal its integer and
                // goes through FormatScore.
                row.push_back(number == static_cast<double>(value.toInteger())
                                  ? QString::number(value.toInteger())
                                  : QString::fromStdString(FormatScore(number)));
            } else {
                // Any other value, such as a null or an absent key, gives an empty field, like the
                // empty file column of a removal within the list.
                row.push_back(QString());
            }
        }
        rows.push_back(row);
    }
    return rows;
}

QString Text(const Title& title) { return TitleToQString(title); }

TEST_F(DedupRun, AgainstArchiveFilesEqualsTheReference) {
    // Two archive files and a new list, drawn from one generated list so that new titles are
    // near archive titles, near each other, or both.
    const TitleList all = SmallAlphabetList(1600, 21);
    // Splits 1600 titles into 700 for a1.txt, 500 for a2.txt and 400 new ones.
    const TitleList first(all.begin(), all.begin() + 700);
    const TitleList second(all.begin() + 700, all.begin() + 1200);
    const TitleList input(all.begin() + 1200, all.end());
    Write("a1.txt", Utf8(JoinLines(first)));
    Write("a2.txt", Utf8(JoinLines(second)));
    Write("new.txt", Utf8(JoinLines(input)));
    // The combined archive keeps a1 before a2, the order of the --against options, so an index
    // below first.size() belongs to a1.txt.
    TitleList archive = first;
    archive.insert(archive.end(), second.begin(), second.end());

    for (const char* threshold : {"57", "80", "99"}) {
        const ArchivePassResult expected = ReferencePassAgainstArchive(archive, input, std::stod(threshold));
        QByteArray expectedOut;
        // Kept input positions in order, each line ended with LF because the run passes --eol lf.
        for (const std::size_t k : expected.kept) expectedOut += Utf8(input[k]) + "\n";
        // The report's rows, merged in line order, each naming the archive file and line.
        std::vector<std::pair<std::size_t, QStringList>> expectedRows;
        for (const ArchiveMatch& match : expected.byArchive) {
            const bool inFirst = match.archive < first.size();
            const std::size_t line = inFirst ? match.archive + 1 : match.archive - first.size() + 1;
            expectedRows.push_back({match.input,
                                    {QString::number(match.input + 1), Text(input[match.input]), QString::number(line),
                                     Text(archive[match.archive]), QString::fromStdString(FormatScore(match.score)),
                                     inFirst ? "a1.txt" : "a2.txt"}});
        }
        for (const Removal& removal : expected.byInput) {
            // Removals within the new list name no file, so their last field is empty.
            expectedRows.push_back({removal.removed,
                                    {QString::number(removal.removed + 1), Text(input[removal.removed]),
                                     QString::number(removal.keptBy + 1), Text(input[removal.keptBy]),
                                     QString::fromStdString(FormatScore(removal.score)), ""}});
        }
        // Sorting the pairs orders rows by the removed input position, and breaks any tie by the
        // row's text.
        std::sort(expectedRows.begin(), expectedRows.end());
        Rows expectedReport = {{"line", "title", "removed_by_line", "removed_by_title", "score", "removed_by_file"}};
        for (const auto& row : expectedRows) expectedReport.push_back(row.second);

        // One job and two jobs must produce byte-identical output and reports.
        for (const char* jobs : {"1", "2"}) {
            const Outcome run = Run({"-t", threshold, "-j", jobs, "--eol", "lf", "--against", "a1.txt", "--against",
                                     "a2.txt", "--removed", "why.tsv", "new.txt"});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.out, expectedOut) << threshold << " -j " << jobs;
            EXPECT_EQ(TsvRows(QString::fromUtf8(Read("why.tsv"))), expectedReport) << threshold << " -j " << jobs;
        }
        // Guards that every threshold really exercises matches against the archive.
        EXPECT_FALSE(expected.byArchive.empty()) << threshold;
    }
    // Archive titles are never written, and an empty archive file changes nothing.
    Write("empty.txt", "");
    // The run without --against is the baseline that the run with an empty archive must reproduce
    // exactly.
    const Outcome plain = Run({"new.txt"});
    const Outcome withEmpty = Run({"--against", "empty.txt", "new.txt"});
    EXPECT_EQ(withEmpty.exitCode, 0);
    EXPECT_EQ(withEmpty.out, plain.out);
}

// An archive and a new list whose titles need quoting and escaping in the reports.
void WriteQuotingFixture(FixtureFolder& folder, const QString& encoding) {
    // The archive's file name holds a comma and quotes, so the file column needs csv quoting and
    // json escaping.
    QStringEncoder encoder(encoding.toUtf8().constData());
    folder.Write("old, \"2023\".txt", encoder.encode(QStringLiteral(u"北京,欢迎你\r\n今日\"头条\"新闻\r\n")));
    folder.Write("new.txt", encoder.encode(QStringLiteral(u"北京,欢迎您\r\n今日\"头条\"新闻!\r\nweather\\report\r\n"
                                                          u"weather\\report!\r\nweather\\reports\r\n")));
}

TEST_F(DedupRun, ReportFormatsCarryTheSameRecords) {
    WriteQuotingFixture(folder_, "GB18030");
    const QStringList removedKeys = {"line",  "title",          "removed_by_line", "removed_by_title",
                                     "score", "removed_by_file"};
    const QStringList countsKeys = {"count", "line", "title", "removed_lines", "file"};
    Rows removed[3];
    Rows counts[3];
    const char* formats[] = {"tsv", "csv", "jsonl"};
    for (int f = 0; f < 3; ++f) {
        const QString format = formats[f];
        const Outcome run = Run({"--encoding", "GB18030", "--against", "old, \"2023\".txt", "--report-format", format,
                                 "--removed", "why." + format, "--counts", "counts." + format, "new.txt"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray report = Read("why." + format);
        const QByteArray countsText = Read("counts." + format);
        // Each format is first brought to the same rows without its header, so the three can be
        // compared field by field.
        if (format == "tsv") {
            // tsv is in the encoding given; a title's backslash is written \\.
            QStringDecoder gb("GB18030");
            removed[f] = TsvRows(gb.decode(report));
            counts[f] = TsvRows(QStringDecoder("GB18030").decode(countsText));
            for (QStringList& row : removed[f]) {
                // Undoes the tsv escape of a backslash in every field of the removal report.
                for (QString& field : row) field.replace("\\\\", "\\");
            }
            // In the counts report only the title column, index 2, can hold a backslash.
            for (QStringList& row : counts[f]) row[2].replace("\\\\", "\\");
            removed[f].erase(removed[f].begin());
            counts[f].erase(counts[f].begin());
        } else if (format == "csv") {
            // csv is UTF-8 whatever the encoding, with a byte-order mark and a header row.
            ASSERT_TRUE(report.startsWith("\xEF\xBB\xBF"
                                          "line,title,"))
                << report.toStdString();
            ASSERT_TRUE(countsText.startsWith("\xEF\xBB\xBF"
                                              "count,line,"));
            // mid(3) drops the three bytes of the UTF-8 byte-order mark before parsing.
            removed[f] = CsvRows(QString::fromUtf8(report.mid(3)));
            counts[f] = CsvRows(QString::fromUtf8(countsText.mid(3)));
            removed[f].erase(removed[f].begin());
            counts[f].erase(counts[f].begin());
        } else {
            // jsonl has no header row; fields are picked by key in the same column order as the
            // other formats.
            removed[f] = JsonlRows(report, removedKeys);
            counts[f] = JsonlRows(countsText, countsKeys);
        }
    }
    const Rows expectedRemoved = {
        {"1", "北京,欢迎您", "1", "北京,欢迎你", "83.33333333333334", "old, \"2023\".txt"},
        {"2", "今日\"头条\"新闻!", "2", "今日\"头条\"新闻", "88.88888888888889", "old, \"2023\".txt"},
        {"4", "weather\\report!", "3", "weather\\report", "93.33333333333333", ""},
        {"5", "weather\\reports", "3", "weather\\report", "93.33333333333333", ""},
    };
    // The most removals come first; ties then follow in list order. For an archive title, "line"
    // is its line in the archive file.
    const Rows expectedCounts = {
        {"2", "3", "weather\\report", "4 5", ""},
        {"1", "1", "北京,欢迎你", "1", "old, \"2023\".txt"},
        {"1", "2", "今日\"头条\"新闻", "2", "old, \"2023\".txt"},
    };
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(removed[f], expectedRemoved) << formats[f];
        EXPECT_EQ(counts[f], expectedCounts) << formats[f];
    }
    // Every score reads back as the score of the pair.
    EXPECT_EQ(std::stod("83.33333333333334"), SimilarityRatio(u"北京,欢迎你", u"北京,欢迎您", true) * 100);
    EXPECT_EQ(std::stod("88.88888888888889"), SimilarityRatio(u"今日\"头条\"新闻", u"今日\"头条\"新闻!", true) * 100);
}

TEST_F(DedupRun, CountsListTheMostFirstThenInListOrder) {
    Write("archive.txt", "alpha news one\nbeta story two\n");
    Write("new.txt", "alpha news one!\ngamma report\ngamma report!\nbeta story two.\nalpha news one?\n"
                     "gamma reports\ndelta\nbeta story two!\ngamma report?\n");
    const Outcome run = Run({"--eol", "lf", "--against", "archive.txt", "--counts", "counts.tsv", "new.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "gamma report\ndelta\n");
    // gamma report leads with 3 removals. The two archive titles tie at 2 and follow archive line
    // order. The in-list title has an empty file field.
    EXPECT_EQ(Read("counts.tsv"), "count\tline\ttitle\tremoved_lines\tfile\n"
                                  "3\t2\tgamma report\t3 6 9\t\n"
                                  "2\t1\talpha news one\t1 5\tarchive.txt\n"
                                  "2\t2\tbeta story two\t4 8\tarchive.txt\n");
    // Without archive files there is no file column; a list where nothing is removed has only the header.
    const Outcome plain = Run({"--counts", "plain.tsv"}, "one\ntwo\n");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(Read("plain.tsv"), "count\tline\ttitle\tremoved_lines\r\n");
}

// Titles made of pieces that folding brings together: widths, scripts, case, spaces, punctuation.
TitleList VariantTitles(std::size_t count, unsigned seed) {
    const std::u16string pieces[] = {u"頭條",   u"头条",     u"新聞",    u"新闻", u"台灣",     u"台湾",
                                     u"News",   u"ＮＥＷＳ", u"news",    u"，",   u"！",       u" ",
                                     u"\u3000", u"Straße",   u"STRASSE", u"2024", u"２０２４", u"天气",
                                     u"天氣",   u"-",        u"ｶﾅ",      u"カナ"};
    // A fixed seed keeps the generated titles the same on every run.
    std::mt19937 rng(seed);
    TitleList titles;
    while (titles.size() < count) {
        Title title;
        // Each title joins 2 to 6 pieces picked at random, repeats allowed.
        const std::size_t n = 2 + rng() % 5;
        for (std::size_t k = 0; k < n; ++k) title += pieces[rng() % std::size(pieces)];
        titles.push_back(title);
    }
    return titles;
}

TEST_F(DedupRun, FoldingKeepsWhatThePlainPassKeepsOfTheFoldedListAndWritesTheOriginals) {
    const TitleList titles = VariantTitles(500, 3);
    const TitleList archive = VariantTitles(150, 4);
    Write("list.txt", Utf8(JoinLines(titles)));
    Write("archive.txt", Utf8(JoinLines(archive)));
    const Outcome plain = Run({"list.txt"});
    ASSERT_EQ(plain.exitCode, 0);
    struct Case {
        const char* folds;
        FoldSet set;
    };
    const Case cases[] = {{"width", kFoldWidth},
                          {"t2s", kFoldT2s},
                          {"case", kFoldCase},
                          {"space,punct", kFoldSpace | kFoldPunct},
                          {"punct,case,t2s,width,space", kFoldWidth | kFoldSpace | kFoldPunct | kFoldCase | kFoldT2s}};
    for (const Case& c : cases) {
        // The expected result runs the reference pass on the folded titles, with no archive and a
        // threshold of 80.
        const TitleList folded = FoldTitles(titles, c.set, 1);
        const ArchivePassResult expected = ReferencePassAgainstArchive({}, folded, 80.0);
        QByteArray expectedOut;
        // Output lists the original, unfolded titles at the kept positions, with the default CR LF
        // line ending.
        for (const std::size_t k : expected.kept) expectedOut += Utf8(titles[k]) + "\r\n";
        const Outcome run = Run({"--fold", c.folds, "-j", "2", "--removed", "why.tsv", "list.txt"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, expectedOut) << c.folds;
        // Guards that each fold set actually changes the result for this list.
        EXPECT_NE(run.out, plain.out) << c.folds << ": folding changed nothing here";
        // The report names the original titles, with the scores of the folded ones.
        const Rows rows = TsvRows(QString::fromUtf8(Read("why.tsv")));
        // One header row plus one row per removal, in the same order as the reference's byInput.
        ASSERT_EQ(rows.size(), expected.byInput.size() + 1);
        for (std::size_t r = 0; r < expected.byInput.size(); ++r) {
            const Removal& removal = expected.byInput[r];
            EXPECT_EQ(rows[r + 1][1], Text(titles[removal.removed]));
            EXPECT_EQ(rows[r + 1][3], Text(titles[removal.keptBy]));
            EXPECT_EQ(rows[r + 1][4].toStdString(), FormatScore(removal.score));
        }

        // Against an archive, the archive titles are folded alike.
        const ArchivePassResult against = ReferencePassAgainstArchive(FoldTitles(archive, c.set, 1), folded, 80.0);
        QByteArray againstOut;
        for (const std::size_t k : against.kept) againstOut += Utf8(titles[k]) + "\r\n";
        const Outcome archived = Run({"--fold", c.folds, "--against", "archive.txt", "list.txt"});
        ASSERT_EQ(archived.exitCode, 0) << archived.err.toStdString();
        EXPECT_EQ(archived.out, againstOut) << c.folds;
    }
}

TEST_F(DedupRun, FoldingChangesWhatIsRemoved) {
    // The README's example: the same headline in Traditional and full-width form.
    Write("list.txt", QStringLiteral(u"頭條新聞：台灣ＮＥＷＳ　２０２４\r\n头条新闻:台湾News 2024\r\n").toUtf8());
    const Outcome plain = Run({"list.txt"});
    // Without folding both lines are kept, so the output reproduces the input bytes.
    EXPECT_EQ(plain.out, Read("list.txt"));
    const Outcome folded = Run({"--fold", "width,t2s", "--removed", "why.tsv", "list.txt"});
    EXPECT_EQ(folded.out, QStringLiteral(u"頭條新聞：台灣ＮＥＷＳ　２０２４\r\n").toUtf8());
    // After width and t2s folding the two lines become identical, so the removal row ends with
    // score 100.
    EXPECT_TRUE(Read("why.tsv").endsWith("\t100\r\n")) << Read("why.tsv").toStdString();
}

TEST_F(DedupRun, NewOptionsRefuseBadValuesAndUnsafeFilesAndLeaveNothingBehind) {
    Write("in.txt", kList);
    Write("archive.txt", "archived\nbad \xFF line\n");
    // A directory, used for both the read error and the write error.
    QDir(folder_.Root()).mkdir("folder");
    struct Case {
        QStringList args;
        int exitCode;
        std::string message;
    };
    // In this table, errors in the options exit with 2 and file errors exit with 1. "./out.txt" is
    // caught as the same file as "out.txt".
    const Case cases[] = {
        {{"--report-format", "xml", "--removed", "r.txt", "in.txt"},
         2,
         "invalid report format 'xml': use tsv, csv or jsonl"},
        {{"--report-format", "csv", "in.txt"},
         2,
         "--report-format applies to --removed and --counts; give one of them"},
        {{"--fold", "width,colour", "in.txt"},
         2,
         "invalid fold list 'width,colour': give one or more of width, space, punct, case, t2s, separated by commas"},
        {{"--fold", "", "in.txt"}, 2, "invalid fold list ''"},
        {{"--against", "", "in.txt"}, 2, "the archive file name is empty"},
        {{"--against", "-", "in.txt"}, 2, "--against needs a file: standard input can only be the input"},
        {{"--counts", "", "in.txt"}, 2, "the counts file name is empty"},
        {{"--counts", "in.txt", "in.txt"},
         2,
         "the counts file 'in.txt' is the input file; give --counts a file of its own"},
        {{"-o", "out.txt", "--counts", "./out.txt", "in.txt"},
         2,
         "the counts file './out.txt' is the output file; give --counts a file of its own"},
        {{"--removed", "r.txt", "--counts", "r.txt", "in.txt"},
         2,
         "the counts file 'r.txt' is the report file (--removed); give --counts a file of its own"},
        {{"--against", "archive.txt", "--removed", "archive.txt", "in.txt"},
         2,
         "the report file 'archive.txt' is an archive file (--against 'archive.txt'); give --removed a file of its "
         "own"},
        {{"--against", "archive.txt", "-o", "archive.txt", "in.txt"},
         2,
         "the output file 'archive.txt' is an archive file (--against 'archive.txt'); give -o a file of its own"},
        {{"--against", "missing.txt", "in.txt"}, 1, "cannot read 'missing.txt': No such file or directory"},
        {{"--against", "folder", "in.txt"}, 1, "cannot read 'folder': Is a directory"},
        {{"--counts", "folder", "in.txt"}, 1, "cannot write 'folder': Is a directory"},
        {{"--counts", "missing/c.tsv", "in.txt"}, 1, "cannot write 'missing/c.tsv': No such file or directory"},
        {{"--strict", "--against", "archive.txt", "in.txt"},
         1,
         "'archive.txt' line 2: bytes that are not valid in the system's encoding"},
    };
    for (const Case& c : cases) {
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // Each message starts with the program name and a colon; only its prefix is compared.
        EXPECT_TRUE(run.err.startsWith(QByteArray::fromStdString("quenfold-dedup: " + c.message)))
            << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        // A refused run writes no output and leaves no report or counts file behind in the folder.
        EXPECT_EQ(Entries(), (QStringList{"archive.txt", "folder", "in.txt"})) << c.args.join(' ').toStdString();
    }
}

}  // namespace
