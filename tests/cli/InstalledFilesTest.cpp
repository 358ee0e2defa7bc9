// The files installed beside quenfold-dedup: the bash completion and the manual page, both
// kept in step with --help, and where `cmake --install` puts them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>
#include <string>

#include "cli/CommandLine.h"

namespace {

// Reads a whole file. A failed open is recorded as a non-fatal test failure naming the path.
QByteArray FileText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Returns the long options --help lists.
std::set<QString> HelpOptions() {
    std::set<QString> options;
    // MultilineOption lets ^ match at each line start. A help line such as "  -t, --threshold
    // PERCENT" yields "--threshold" in capture 1; lines not indented are ignored.
    const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z-]+)"), QRegularExpression::MultilineOption);
    auto matches = option.globalMatch(QString::fromStdString(quenfold::cli::HelpText()));
    while (matches.hasNext()) options.insert(matches.next().captured(1));
    return options;
}

// Returns what the completion offers for the words of a command line, the last one being
// completed.
QString Complete(const QStringList& words) {
    QStringList quoted;
    // Each word is wrapped in single quotes for bash, so a word must not itself contain a single
    // quote.
    for (const QString& word : words) quoted.push_back("'" + word + "'");
    // QString::arg fills only %1 to %3, so printf's '%s' passes through. COMP_CWORD is the index
    // of the last word, the one being completed.
    const QString script = QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _quenfold_dedup; "
                                          "printf '%s\\n' \"${COMPREPLY[@]}\"")
                               .arg(QStringLiteral(QUENFOLD_COMPLETION_PATH), quoted.join(u' '))
                               .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(bash.waitForFinished(20000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // trimmed drops the final newline printf leaves, so the results compare as "tsv\ncsv\njsonl".
    return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
}

TEST(InstalledFiles, CompletionOffersEveryOptionAndTheirValues) {
    const std::set<QString> options = HelpOptions();
    // Requiring more than 15 parsed options keeps a pattern that matches almost nothing from
    // passing the set comparison below.
    ASSERT_GT(options.size(), 15u);
    QStringList offered = Complete({"quenfold-dedup", "--"}).split(u'\n');
    EXPECT_EQ(std::set<QString>(offered.begin(), offered.end()), options);
    EXPECT_EQ(Complete({"quenfold-dedup", "--report-format", ""}), "tsv\ncsv\njsonl");
    // "=" is its own word, as bash splits "--report-format=j" at '='. The value after it is still
    // completed.
    EXPECT_EQ(Complete({"quenfold-dedup", "--report-format", "=", "j"}), "jsonl");
    // In a comma-separated value only the last item is completed, and the items before it are kept
    // in the reply.
    EXPECT_EQ(Complete({"quenfold-dedup", "--fold", "width,p"}), "width,punct");
    EXPECT_EQ(Complete({"quenfold-dedup", "--eol", "l"}), "lf");
    EXPECT_EQ(Complete({"quenfold-dedup", "--ag"}), "--against");
}

#ifdef QUENFOLD_MANUAL_PATH
TEST(InstalledFiles, ManualPageHasEveryOptionOfTheHelp) {
    const QByteArray manual = FileText(QStringLiteral(QUENFOLD_MANUAL_PATH));
    EXPECT_TRUE(manual.contains("quenfold-dedup \\- remove near-duplicate titles"));
    for (const QString& option : HelpOptions()) {
        QString roff = option;
        // The manual page writes each hyphen as "\-", so options are searched in that form.
        roff.replace(u'-', QStringLiteral("\\-"));
        EXPECT_TRUE(manual.contains(roff.toUtf8())) << option.toStdString();
    }
}

TEST(InstalledFiles, InstallPutsTheToolItsCompletionAndItsManualPage) {
    QTemporaryDir prefix;
    QProcess install;
    // Installing into an empty temporary prefix shows exactly where each file lands. The installed
    // completion and manual page must be byte-identical to the files the other tests read.
    install.start(QStringLiteral(QUENFOLD_CMAKE_COMMAND),
                  {"--install", QStringLiteral(QUENFOLD_BUILD_DIR), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(prefix.filePath("bin/quenfold-dedup")));
    EXPECT_EQ(FileText(prefix.filePath("share/bash-completion/completions/quenfold-dedup")),
              FileText(QStringLiteral(QUENFOLD_COMPLETION_PATH)));
    EXPECT_EQ(FileText(prefix.filePath("share/man/man1/quenfold-dedup.1")),
              FileText(QStringLiteral(QUENFOLD_MANUAL_PATH)));
}
#endif

}  // namespace
