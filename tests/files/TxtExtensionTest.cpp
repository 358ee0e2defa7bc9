/*
 * Checks WithTxtExtension against a table of paths. A name that already ends in txt, in any ASCII
 * letter case, is expected back unchanged. Any other name, including .text, .csv and non-ASCII
 * look-alike letters, is expected back with .txt appended.
 */
#include "files/TxtExtension.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace quenfold {
namespace {

TEST(TxtExtension, NameTable) {
    const struct {
        // The path passed in; written is the path expected back.
        QString chosen;
        QString written;
    } cases[] = {
        {QStringLiteral("/d/list"), QStringLiteral("/d/list.txt")},
        {QStringLiteral("/d/list.txt"), QStringLiteral("/d/list.txt")},
        {QStringLiteral("/d/LIST.TXT"), QStringLiteral("/d/LIST.TXT")},
        {QStringLiteral("/d/list.TxT"), QStringLiteral("/d/list.TxT")},
        {QStringLiteral("/d/mytxt"), QStringLiteral("/d/mytxt")},
        {QStringLiteral("/d/list.text"), QStringLiteral("/d/list.text.txt")},
        {QStringLiteral("/d/a.csv"), QStringLiteral("/d/a.csv.txt")},
        {QStringLiteral("/d/标题.txt"), QStringLiteral("/d/标题.txt")},
        // Only a to z fold: full-width letters and a dotless i are other characters.
        {QStringLiteral(u"/d/a.ｔｘｔ"), QStringLiteral(u"/d/a.ｔｘｔ.txt")},
        {QStringLiteral(u"/d/a.tx\u0131"), QStringLiteral(u"/d/a.tx\u0131.txt")},
        {QStringLiteral("tx"), QStringLiteral("tx.txt")},
        {QStringLiteral("txt"), QStringLiteral("txt")},
    };
    // Each mismatch is reported with its input path, so the failing row can be found.
    for (const auto& c : cases) EXPECT_EQ(WithTxtExtension(c.chosen), c.written) << c.chosen.toStdString();
}

}  // namespace
}  // namespace quenfold
