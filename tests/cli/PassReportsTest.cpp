/*
 * Checks the tsv removal report: it writes 1-based line numbers, escapes a tab in a title as \t,
 * and prints each score in a short form that std::stod reads back as the very same double.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/PassReports.h"

using namespace quenfold;
using namespace quenfold::cli;

namespace {

TEST(PassReports, RemovalReportRowsEscapeTabsAndScoresReadBackExactly) {
    const TitleList titles = {u"a\tb", u"a\tc", u"back\\slash", u"北京欢迎你", u"北京欢迎您"};
    ArchivePassResult result;
    // Entries are {removed, keptBy, score} by 0-based input position, so {1, 0, 200/3} becomes row
    // "2 … 1 …" with score 66.66666666666667, and 80.0 prints as plain 80.
    result.byInput = {{1, 0, 200.0 / 3.0}, {4, 3, 80.0}};
    EXPECT_EQ(FormatRemovalReport({titles, {}, {}}, result, {ReportFormat::Tsv, false, u"\n"}),
              u"line\ttitle\tremoved_by_line\tremoved_by_title\tscore\n"
              u"2\ta\\tc\t1\ta\\tb\t66.66666666666667\n"
              u"5\t北京欢迎您\t4\t北京欢迎你\t80\n");
    for (const double score : {57.99999999999999, 66.66666666666666, 0.1, 99.0, 100.0}) {
        EXPECT_EQ(std::stod(FormatScore(score)), score);
    }
}

}  // namespace
