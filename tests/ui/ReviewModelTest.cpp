// The review's models and its restores, headless: the rows and groups a pass's record gives
// under each filter and sort, and restores, undo and redo in a right editor.
#include <memory>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

#include "files/EditorText.h"
#include "similarity/DropNearDuplicates.h"
#include "ui/PassRecord.h"
#include "ui/RemovalGroupModel.h"
#include "ui/RemovalTableModel.h"
#include "ui/RestoreLedger.h"

using namespace quenfold;

namespace {

// Lines (from 1) and the pass at 75 %: kept 1, 2, 6, 9; removed
//   3 by 1 (87.5: one change)        4 by 2 (80: one change)
//   5 by 1 (87.5: one swap)          7 by 1 (100: case only)
//   8 by 2 (83.33...: one insertion)
// 9 "xyw" scores 66.67 against 6 "xyz" and stays.
const TitleList kTitles = {u"abcdefgh", u"北京欢迎你", u"abcdefgx",     u"北京欢迎您", u"abcdefhg",
                           u"xyz",      u"ABCDEFGH",   u"北京欢迎你们", u"xyw"};
const QString kKeptText = QStringLiteral("abcdefgh\r\n北京欢迎你\r\nxyz\r\nxyw\r\n");

// Each call runs a new pass at a fixed 75 threshold into a new record, so no test sees another
// test's restores. Finish is called before the record is handed out, and only then are its
// removals read.
std::shared_ptr<PassRecord> RecordedPass() {
    auto record = std::make_shared<PassRecord>(kTitles);
    DropNearDuplicates(
        kTitles, [] { return Threshold{75.0}; }, {}, record->Observer());
    record->Finish();
    return record;
}

// Returns the lines (from 1) of the removed titles the table shows, top to bottom.
QList<int> ShownLines(const RemovalTableModel& model) {
    // The Line column is read row by row in display order, so the list shows both the sort and the
    // filter applied.
    QList<int> lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        lines.push_back(model.data(model.index(row, RemovalTableModel::Line), Qt::DisplayRole).toInt());
    }
    return lines;
}

// Returns each group as its kept line, then the lines of the titles under it.
QList<QList<int>> ShownGroups(const RemovalGroupModel& model) {
    // Column 0 of a group row holds its kept line, and column 0 of each child holds a removed
    // line.
    QList<QList<int>> groups;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex group = model.index(row, 0);
        QList<int> lines{model.data(group, Qt::DisplayRole).toInt()};
        const int count = model.data(model.index(row, RemovalGroupModel::Count), Qt::DisplayRole).toInt();
        for (int child = 0; child < model.rowCount(group); ++child) {
            lines.push_back(model.data(model.index(child, 0, group), Qt::DisplayRole).toInt());
        }
        // If the Count column disagrees with the number of children, its negative is appended. For
        // example, children 3, 5, 7 with Count 2 give {1, 3, 5, 7, -2}, so the mismatch shows up
        // in the comparison.
        if (count != lines.size() - 1) lines.push_back(-count);  // shows up as a mismatch
        groups.push_back(lines);
    }
    return groups;
}

// Only the score bounds and the text are set here; the rest of the RemovalFilter keeps its
// defaults.
RemovalFilter Filter(double minScore, double maxScore, const QString& text) {
    RemovalFilter filter;
    filter.minScore = minScore;
    filter.maxScore = maxScore;
    filter.text = text;
    return filter;
}

// The removal (index into the record) of a title's line, from 1.
std::uint32_t RemovalOfLine(const PassRecord& record, int line) {
    for (std::uint32_t r = 0; r < record.Removals().size(); ++r) {
        if (record.Removals()[r].removed + 1 == static_cast<std::uint32_t>(line)) return r;
    }
    // A line that was kept, such as 6, aborts the whole test run rather than returning an index.
    qFatal("line %d was not removed", line);
}

}  // namespace

// Everything runs without windows. Each slot builds its own record, models, editor and ledger.
class ReviewModelTest : public QObject {
    Q_OBJECT

private slots:
    void recordHoldsEveryRemoval();
    void rows_data();
    void rows();
    void rowShowsItsRemoval();
    void sortKeepsTheSelection();
    void groups_data();
    void groups();
    void restores_data();
    void restores();
    void restoreIsOneChangeWithTheCaretOnTheTitle();
};

void ReviewModelTest::recordHoldsEveryRemoval() {
    const auto record = RecordedPass();
    QCOMPARE(record->TitleCount(), kTitles.size());
    QCOMPARE(record->KeptLines(), (std::vector<std::uint32_t>{0, 1, 5, 8}));
    QCOMPARE(record->Removals().size(), std::size_t{5});
    const RecordedRemoval& swap = record->Removals()[2];
    QCOMPARE(swap.removed, 4u);
    QCOMPARE(swap.keptBy, 0u);
    QCOMPARE(swap.score, 87.5);
    QCOMPARE(swap.threshold, Threshold{75.0});
    QVERIFY(record->TitleAt(4) == u"abcdefhg");
}

// Each row gives a score range, a filter text, a sort column and direction, and the lines expected
// on screen.
void ReviewModelTest::rows_data() {
    QTest::addColumn<double>("minScore");
    QTest::addColumn<double>("maxScore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("lines");

    const int line = RemovalTableModel::Line;
    const int score = RemovalTableModel::Score;
    // Sorting by line ascending gives the record's own order, 3, 4, 5, 7, 8.
    QTest::newRow("everything by line") << 0.0 << 100.0 << "" << line << false << QList<int>{3, 4, 5, 7, 8};
    QTest::newRow("by line, last first") << 0.0 << 100.0 << "" << line << true << QList<int>{8, 7, 5, 4, 3};
    // Ties (87.5 twice) keep list order both ways.
    QTest::newRow("by score") << 0.0 << 100.0 << "" << score << false << QList<int>{4, 8, 3, 5, 7};
    QTest::newRow("by score, highest first") << 0.0 << 100.0 << "" << score << true << QList<int>{7, 3, 5, 8, 4};
    QTest::newRow("by kept title") << 0.0 << 100.0 << "" << int(RemovalTableModel::KeptTitle) << false
                                   << QList<int>{3, 5, 7, 4, 8};
    // The expected order puts ABCDEFGH before the lowercase titles, and 北京欢迎你们 before 北京欢迎您, so
    // this sort is not case-folded.
    QTest::newRow("by removed title") << 0.0 << 100.0 << "" << int(RemovalTableModel::Title) << false
                                      << QList<int>{7, 3, 5, 8, 4};
    QTest::newRow("by kept line, last first")
        << 0.0 << 100.0 << "" << int(RemovalTableModel::KeptLine) << true << QList<int>{4, 8, 3, 5, 7};
    QTest::newRow("scores 80 to 85, both ends in") << 80.0 << 85.0 << "" << line << false << QList<int>{4, 8};
    // With both bounds at 87.5, only the two exact 87.5 scores remain.
    QTest::newRow("exactly 87.5") << 87.5 << 87.5 << "" << line << false << QList<int>{3, 5};
    // A minimum above the maximum is not swapped; it simply matches nothing.
    QTest::newRow("range upside down") << 90.0 << 80.0 << "" << line << false << QList<int>{};
    // Only removals 4 and 8 involve the 北京 titles. Here the kept title 北京欢迎你 and both removed
    // titles contain the text.
    QTest::newRow("text in the kept title") << 0.0 << 100.0 << "北京" << line << false << QList<int>{4, 8};
    QTest::newRow("text in either title, any case")
        << 0.0 << 100.0 << "ABCDEFGH" << line << false << QList<int>{3, 5, 7};
    QTest::newRow("text in the removed title only") << 0.0 << 100.0 << "x" << line << false << QList<int>{3};
    // The range 85 to 90 leaves 3 and 5 (both 87.5), and only 5 (abcdefhg) contains fhg.
    QTest::newRow("text and range together") << 85.0 << 90.0 << "fhg" << score << true << QList<int>{5};
    QTest::newRow("text nowhere") << 0.0 << 100.0 << "无此字" << line << false << QList<int>{};
}

// Each case runs twice, sort then filter and filter then sort, and both must give the same rows.
void ReviewModelTest::rows() {
    QFETCH(double, minScore);
    QFETCH(double, maxScore);
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QList<int>, lines);

    RemovalTableModel model;
    model.SetPass(RecordedPass(), nullptr);
    // Sorted first and filtered then, as well as the other way round.
    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    model.SetFilter(Filter(minScore, maxScore, text));
    QCOMPARE(ShownLines(model), lines);
    // Resetting to a default filter in between means the second SetFilter starts from a changed
    // filter, not a repeat of the same one.
    model.SetFilter({});
    model.SetFilter(Filter(minScore, maxScore, text));
    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(ShownLines(model), lines);
    // RowOf must undo RemovalAt for every shown row under the current sort and filter.
    for (int row = 0; row < model.rowCount(); ++row) QCOMPARE(model.RowOf(model.RemovalAt(row)), row);
}

void ReviewModelTest::rowShowsItsRemoval() {
    RemovalTableModel model;
    const auto record = RecordedPass();
    QPlainTextEdit editor;
    RestoreLedger ledger(record, editor, [] { return true; });
    model.SetPass(record, &ledger);
    model.SetFilter(Filter(83.0, 84.0, {}));
    QCOMPARE(model.rowCount(), 1);
    const auto shown = [&](int column, int role = Qt::DisplayRole) { return model.data(model.index(0, column), role); };
    QCOMPARE(shown(RemovalTableModel::Line).toInt(), 8);
    QCOMPARE(shown(RemovalTableModel::Title).toString(), QStringLiteral("北京欢迎你们"));
    QCOMPARE(shown(RemovalTableModel::KeptTitle).toString(), QStringLiteral("北京欢迎你"));
    QCOMPARE(shown(RemovalTableModel::KeptLine).toInt(), 2);
    // Two decimals on screen, the exact value in the tooltip.
    QCOMPARE(shown(RemovalTableModel::Score).toString(), QStringLiteral("83.33"));
    QCOMPARE(shown(RemovalTableModel::Score, Qt::ToolTipRole).toString(),
             QStringLiteral("相似度精确值：83.33333333333334"));
    QCOMPARE(shown(RemovalTableModel::ThresholdInForce).toString(), QStringLiteral("75"));
    // Nothing has been restored through the ledger, so the State column is empty.
    QCOMPARE(shown(RemovalTableModel::State).toString(), QString());
}

void ReviewModelTest::sortKeepsTheSelection() {
    RemovalTableModel model;
    model.SetPass(RecordedPass(), nullptr);
    const QPersistentModelIndex held = model.index(1, RemovalTableModel::Title);  // line 4
    model.sort(RemovalTableModel::Score, Qt::DescendingOrder);
    QCOMPARE(held.row(), 4);
    QCOMPARE(model.data(held, Qt::DisplayRole).toString(), QStringLiteral("北京欢迎您"));

    RemovalGroupModel groups;
    groups.SetPass(RecordedPass(), nullptr);
    groups.sort(RemovalGroupModel::Line, Qt::AscendingOrder);
    const QPersistentModelIndex child = groups.index(1, RemovalGroupModel::Title, groups.index(0, 0));  // line 5
    const QPersistentModelIndex group = groups.index(1, 0);                                             // kept line 2
    groups.sort(RemovalGroupModel::Score, Qt::DescendingOrder);
    QCOMPARE(groups.data(child, Qt::DisplayRole).toString(), QStringLiteral("abcdefhg"));
    QCOMPARE(groups.data(group, Qt::DisplayRole).toInt(), 2);
    QCOMPARE(child.parent().row(), 0);
    QCOMPARE(group.row(), 1);
}

// The rows give a minimum score (the maximum is always 100), the filter text, the sort, and the
// expected groups.
void ReviewModelTest::groups_data() {
    QTest::addColumn<double>("minScore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<QList<int>>>("groups");

    const int count = RemovalGroupModel::Count;
    QTest::newRow("most removed first") << 0.0 << "" << count << true << QList<QList<int>>{{1, 3, 5, 7}, {2, 4, 8}};
    QTest::newRow("fewest removed first") << 0.0 << "" << count << false << QList<QList<int>>{{2, 4, 8}, {1, 3, 5, 7}};
    // Line descending orders the groups and also reverses the children within each group.
    QTest::newRow("by kept line, last first")
        << 0.0 << "" << int(RemovalGroupModel::Line) << true << QList<QList<int>>{{2, 8, 4}, {1, 7, 5, 3}};
    // Groups by their best score, the titles under them by their own.
    QTest::newRow("by score, highest first")
        << 0.0 << "" << int(RemovalGroupModel::Score) << true << QList<QList<int>>{{1, 7, 3, 5}, {2, 8, 4}};
    // A group counts only what the filter shows, and goes when it shows nothing.
    QTest::newRow("scores from 85") << 85.0 << "" << count << true << QList<QList<int>>{{1, 3, 5, 7}};
    // Only removed title 4, 北京欢迎您, contains 您, so its group shows a count of 1.
    QTest::newRow("text under one group") << 0.0 << "您" << count << true << QList<QList<int>>{{2, 4}};
}

// Beyond the lines shown, group rows must report RemovalAt −1. Every child must lead back to its
// group, and IndexOf must invert RemovalAt.
void ReviewModelTest::groups() {
    QFETCH(double, minScore);
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QList<QList<int>>, groups);

    RemovalGroupModel model;
    model.SetPass(RecordedPass(), nullptr);
    model.SetFilter(Filter(minScore, 100.0, text));
    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(ShownGroups(model), groups);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex group = model.index(row, 0);
        QCOMPARE(model.RemovalAt(group), std::int64_t{-1});
        QCOMPARE(model.RemovalsUnder(group).size(), std::size_t(model.rowCount(group)));
        for (int child = 0; child < model.rowCount(group); ++child) {
            const QModelIndex index = model.index(child, 0, group);
            QCOMPARE(model.parent(index), group);
            QCOMPARE(model.IndexOf(static_cast<std::uint32_t>(model.RemovalAt(index))), index);
        }
    }
}

// Each step is a verb followed by line numbers or a word. `asked` is how often the ledger called
// its question callback.
void ReviewModelTest::restores_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("restored");
    QTest::addColumn<int>("asked");

    const QString kept = kKeptText;
    QTest::newRow("one title, at its place")
        << QStringList{"restore 4"} << "abcdefgh\r\n北京欢迎你\r\n北京欢迎您\r\nxyz\r\nxyw\r\n"
        << QList<int>{4} << 0;
    QTest::newRow("three at once, in list order")
        << QStringList{"restore 8 3 5"}
        << "abcdefgh\r\n北京欢迎你\r\nabcdefgx\r\nabcdefhg\r\nxyz\r\n北京欢迎你们\r\nxyw\r\n"
        << QList<int>{3, 5, 8} << 0;
    // A single Restore of five titles is one undo step.
    QTest::newRow("all five, then undone") << QStringList{"restore 3 4 5 7 8", "undo"} << kept << QList<int>{} << 0;
    QTest::newRow("three one by one, the last undone")
        << QStringList{"restore 7", "restore 3", "restore 8", "undo"}
        << "abcdefgh\r\n北京欢迎你\r\nabcdefgx\r\nxyz\r\nABCDEFGH\r\nxyw\r\n"
        << QList<int>{3, 7} << 0;
    QTest::newRow("undone and redone") << QStringList{"restore 3 7", "undo", "redo"}
                                       << "abcdefgh\r\n北京欢迎你\r\nabcdefgx\r\nxyz\r\nABCDEFGH\r\nxyw\r\n"
                                       << QList<int>{3, 7} << 0;
    // The first undo reverts the unrestore, the second reverts the original restore, and the redo
    // reapplies that restore, leaving 3 and 5.
    QTest::newRow("one taken out again, then that undone")
        << QStringList{"restore 3 5", "unrestore 3", "undo", "undo", "redo"}
        << "abcdefgh\r\n北京欢迎你\r\nabcdefgx\r\nabcdefhg\r\nxyz\r\nxyw\r\n"
        << QList<int>{3, 5} << 0;
    // The new restore of 4 clears the undone restore of 3, so the redo that follows does nothing.
    QTest::newRow("a new step drops what could be redone") << QStringList{"restore 3", "undo", "restore 4", "redo"}
                                                           << "abcdefgh\r\n北京欢迎你\r\n北京欢迎您\r\nxyz\r\nxyw\r\n"
                                                           << QList<int>{4} << 0;
    // One undo is enough to reach the kept text, so neither the repeated restore nor the duplicate
    // in `4 4` added an undo step.
    QTest::newRow("restored twice is restored once")
        << QStringList{"restore 4", "restore 4 4", "undo"} << kept << QList<int>{} << 0;
    // The editor's text differs from what the ledger expects, so it asks once. A no leaves the
    // text alone, including the typed 手动.
    QTest::newRow("edited by hand, the user says no")
        << QStringList{"type", "answer no", "restore 4"} << kept + "手动" << QList<int>{} << 1;
    // A yes goes ahead on the ledger's own text, and the text typed by hand is gone.
    QTest::newRow("edited by hand, the user says yes")
        << QStringList{"type", "restore 4"} << "abcdefgh\r\n北京欢迎你\r\n北京欢迎您\r\nxyz\r\nxyw\r\n"
        << QList<int>{4} << 1;
    // The extra word makes `type` insert at the start. The answer is set before the edit, and only
    // the restore asks.
    QTest::newRow("a title changed by hand, the user says no")
        << QStringList{"answer no", "type at the start", "restore 4"} << "手动" + kept << QList<int>{} << 1;
    // The editor was cleared by hand, so the undo asks first. A yes brings the kept text back and
    // 4 is no longer restored.
    QTest::newRow("emptied by hand, then undone with yes")
        << QStringList{"restore 4", "clear", "undo"} << kept << QList<int>{} << 1;
    // With a no, the undo is refused: the editor stays empty and 4 still counts as restored.
    QTest::newRow("emptied by hand, undo refused")
        << QStringList{"restore 4", "clear", "answer no", "undo"} << "" << QList<int>{4} << 1;
}

void ReviewModelTest::restores() {
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(QList<int>, restored);
    QFETCH(int, asked);

    const auto record = RecordedPass();
    QPlainTextEdit editor;
    ReplaceEditorText(editor, kKeptText);
    int timesAsked = 0;
    bool answer = true;
    RestoreLedger ledger(record, editor, [&] {
        ++timesAsked;
        return answer;
    });
    for (const QString& step : steps) {
        QStringList words = step.split(u' ');
        const QString verb = words.takeFirst();
        std::vector<std::uint32_t> removals;
        // The endsWith test covers both restore and unrestore, which share the line-to-removal
        // lookup.
        if (verb.endsWith("restore")) {
            for (const QString& line : words) removals.push_back(RemovalOfLine(*record, line.toInt()));
        }
        if (verb == "restore") {
            ledger.Restore(removals);
        } else if (verb == "unrestore") {
            ledger.Unrestore(removals);
        } else if (verb == "undo") {
            ledger.Undo();
        } else if (verb == "redo") {
            ledger.Redo();
        } else if (verb == "type") {
            // A bare `type` appends at the end; any further word moves the caret to the start
            // first.
            editor.moveCursor(words.isEmpty() ? QTextCursor::End : QTextCursor::Start);
            editor.insertPlainText(QStringLiteral("手动"));
        } else if (verb == "clear") {
            editor.clear();
        } else if (verb == "answer") {
            // A missing word reads as empty, which counts as no.
            answer = words.value(0) == "yes";
        }
    }
    QCOMPARE(EditorText(editor), text);
    QList<int> restoredLines;
    // IsRestored is checked for each removal, and each hit is turned back into its line from 1.
    // Removals run in line order, so the list comes out ascending.
    for (std::uint32_t r = 0; r < record->Removals().size(); ++r) {
        if (ledger.IsRestored(r)) restoredLines.push_back(static_cast<int>(record->Removals()[r].removed) + 1);
    }
    QCOMPARE(restoredLines, restored);
    QCOMPARE(ledger.RestoredCount(), std::size_t(restored.size()));
    QCOMPARE(timesAsked, asked);
}

void ReviewModelTest::restoreIsOneChangeWithTheCaretOnTheTitle() {
    const auto record = RecordedPass();
    QPlainTextEdit editor;
    ReplaceEditorText(editor, kKeptText);
    editor.moveCursor(QTextCursor::End);
    // The callback always answers no, yet the Restore below must succeed, because the editor holds
    // only what the ledger put there.
    RestoreLedger ledger(record, editor, [] { return false; });
    RemovalTableModel model;
    model.SetPass(record, &ledger);
    QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);
    QSignalSpy told(&ledger, &RestoreLedger::editorChanged);
    QSignalSpy repainted(&model, &QAbstractItemModel::dataChanged);
    // This connection makes ledger changes reach the model, so the spy can count the model's
    // repaints.
    QObject::connect(&ledger, &RestoreLedger::restoredChanged, &model, &RemovalTableModel::RestoredChanged);

    // Two titles go back in one step, and the counts below require one textChanged, one
    // editorChanged and one dataChanged.
    QVERIFY(ledger.Restore({RemovalOfLine(*record, 3), RemovalOfLine(*record, 8)}));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(told.size(), 1);
    QCOMPARE(editor.textCursor().blockNumber(), 2);  // the first restored title, line 3 of the list
    QCOMPARE(editor.textCursor().positionInBlock(), 0);
    QCOMPARE(repainted.size(), 1);
    QCOMPARE(model.data(model.index(0, RemovalTableModel::State), Qt::DisplayRole).toString(),
             QStringLiteral("已恢复"));
    QCOMPARE(model.data(model.index(1, RemovalTableModel::State), Qt::DisplayRole).toString(), QString());

    QVERIFY(ledger.Undo());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(editor.textCursor().blockNumber(), 2);  // where the first of them was
    QCOMPARE(EditorText(editor), kKeptText);
    // Once the only step has been undone, Undo returns false and leaves the editor unchanged.
    QVERIFY(!ledger.Undo());
    QCOMPARE(changes.size(), 2);
}

QTEST_MAIN(ReviewModelTest)
#include "ReviewModelTest.moc"
