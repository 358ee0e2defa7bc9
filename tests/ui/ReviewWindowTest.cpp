// The review through the real windows, end to end: a pass, the review opened from the right
// editor, a filter, why a pair matched, restores into the right editor and an undo, the
// exports of the titles and of the review checked byte for byte (the tab-separated one
// against quenfold-dedup --removed on the same list), and a second pass that the open
// review follows.
#include <QAction>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

#include "WindowFixture.h"
#include "files/EditorText.h"
#include "support/ModalDriver.h"
#include "ui/Main.h"
#include "ui/RemovalTableModel.h"
#include "ui/ReviewWindow.h"
#include "ui/ThresholdEdit.h"

using namespace quenfold;

namespace {

// At 80 %: kept 1, 2, 5, 9, 10; removed 3 by 1 (80), 4 by 2 (85.71...), 6 by 5 (100: case
// only), 7 by 2 (83.33...: a swap), 8 by 1 (83.33...), 11 by 10 (90).
const char kList[] =
    "北京欢迎你\n今天天气很好\n北京欢迎您\n今天天气很好啊\nBreaking News\nbreaking news\n今天气天很好\n"
    "北京欢迎你们\n明天有雨\n他说\"你好\",再见\n他说\"你好\",再见!\n";

QString Crlf(const char* lines) {
    return QString::fromUtf8(lines).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Clicks an export button of the review and saves under `chosen`, answering the overwrite
// question (when `question` is given) with yes and expecting the success box.
void Export(ReviewWindow& review, const char* button, const QString& chosen, const QString& question = {}) {
    test::ModalDriver dialogs;
    dialogs.ChooseFile(chosen);
    if (!question.isEmpty()) dialogs.OnMessageBox(QMessageBox::Yes, question);
    dialogs.OnMessageBox(QMessageBox::Ok, QStringLiteral("导出成功！"));
    QPushButton* exportButton = review.findChild<QPushButton*>(QString::fromLatin1(button));
    dialogs.Run([&] { QTest::mouseClick(exportButton, Qt::LeftButton); });
    QCOMPARE(dialogs.Problems(), QStringList());
}

struct Window : test::ShownWindow {
    QPlainTextEdit& left = Get<QPlainTextEdit>("mmo1");
    QPlainTextEdit& right = Get<QPlainTextEdit>("mmo3");
    QLabel& rightLabel = Get<QLabel>("LblAddDictCount");

    void Run() {
        test::ModalDriver dialogs;
        dialogs.OnMessageBox();
        dialogs.Run([&] { QTest::mouseClick(&Get<QPushButton>("Button1"), Qt::LeftButton); });
        QCOMPARE(dialogs.Problems(), QStringList());
    }

    ReviewWindow* Review() { return frame.findChild<ReviewWindow*>(QStringLiteral("ReviewWindow")); }
};

// Returns the lines (from 1) the review's list shows.
QList<int> ShownLines(ReviewWindow& review) {
    QList<int> lines;
    const RemovalTableModel& model = review.TableModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        lines.push_back(model.data(model.index(row, RemovalTableModel::Line), Qt::DisplayRole).toInt());
    }
    return lines;
}

// Selects the rows of the review's list showing the given lines.
void SelectLines(ReviewWindow& review, const QList<int>& lines) {
    auto& table = *review.findChild<QTableView*>(QStringLiteral("RemovalTable"));
    table.clearSelection();
    const QList<int> shown = ShownLines(review);
    for (const int line : lines) {
        const QModelIndex index = table.model()->index(static_cast<int>(shown.indexOf(line)), 0);
        table.selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

}  // namespace

class ReviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void openedFromTheRightEditorsMenu();
    void passReviewRestoreUndoAndExport();
    void closingTheMainWindowEndsTheProgramWithTheReviewOpen();
};

void ReviewWindowTest::openedFromTheRightEditorsMenu() {
    Window w;
    QVERIFY(w.Review() == nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), w.right.viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(w.right.viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QAction* open = menu->actions().constLast();
    QCOMPARE(open->text(), QStringLiteral("查看去除的标题…"));
    QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QVERIFY(menu->actions().size() > 2);  // the editor's own entries come first
    menu->close();
    open->trigger();
    QVERIFY(w.Review() != nullptr);
    QVERIFY(w.Review()->isVisible());
    QVERIFY(!w.Review()->isModal());
    QCOMPARE(w.Review()->findChild<QLabel*>(QStringLiteral("Summary"))->text(),
             QStringLiteral("还没有去重结果。点击主窗口的“去除相似度>=”去重后，这里列出被去除的标题。"));
    // The left editor's menu has no such entry.
    QContextMenuEvent leftEvent(QContextMenuEvent::Mouse, QPoint(20, 20),
                                w.left.viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(w.left.viewport(), &leftEvent);
    auto* leftMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(leftMenu != nullptr);
    QVERIFY(!leftMenu->actions().contains(open));
    leftMenu->close();
}

void ReviewWindowTest::passReviewRestoreUndoAndExport() {
    Window w;
    ReplaceEditorText(w.left, Crlf(kList));
    w.Run();
    QCOMPARE(EditorText(w.right), Crlf("北京欢迎你\n今天天气很好\nBreaking News\n明天有雨\n他说\"你好\",再见\n"));

    // Ctrl+R in the right editor opens the review, beside the window and not modal. (The
    // offscreen platform does not give the window back its activation after the box.)
    w.frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.frame));
    w.right.setFocus();
    QTest::keyClick(&w.right, Qt::Key_R, Qt::ControlModifier);
    ReviewWindow* review = w.Review();
    QVERIFY(review != nullptr);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(review->findChild<QLabel*>(QStringLiteral("Summary"))->text(),
             QStringLiteral("上次去重：共 11 个标题，保留 5 个，去除 6 个，其中已恢复 0 个。"));
    QCOMPARE(ShownLines(*review), (QList<int>{3, 4, 6, 7, 8, 11}));

    // The review as tab-separated text is the report quenfold-dedup --removed writes.
    QTemporaryDir folder;
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("list.txt")), QByteArray(kList)));
    QProcess tool;
    tool.start(QStringLiteral(QUENFOLD_DEDUP_PATH),
               {QStringLiteral("-o"), folder.filePath(QStringLiteral("dedup-kept.txt")), QStringLiteral("--removed"),
                folder.filePath(QStringLiteral("dedup.tsv")), folder.filePath(QStringLiteral("list.txt"))});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    Export(*review, "ExportTsvButton", folder.filePath(QStringLiteral("review")));
    const QByteArray allRows = "line\ttitle\tremoved_by_line\tremoved_by_title\tscore\r\n"
                               "3\t北京欢迎您\t1\t北京欢迎你\t80\r\n"
                               "4\t今天天气很好啊\t2\t今天天气很好\t85.71428571428571\r\n"
                               "6\tbreaking news\t5\tBreaking News\t100\r\n"
                               "7\t今天气天很好\t2\t今天天气很好\t83.33333333333334\r\n"
                               "8\t北京欢迎你们\t1\t北京欢迎你\t83.33333333333334\r\n"
                               "11\t他说\"你好\",再见!\t10\t他说\"你好\",再见\t90\r\n";
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("review.tsv"))), allRows);
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("dedup.tsv"))), allRows);

    // The close calls: scores from 80 to 84.
    review->findChild<QDoubleSpinBox*>(QStringLiteral("MinScore"))->setValue(80.0);
    review->findChild<QDoubleSpinBox*>(QStringLiteral("MaxScore"))->setValue(84.0);
    QCOMPARE(ShownLines(*review), (QList<int>{3, 7, 8}));

    // Why 7 matched 2: one swap.
    SelectLines(*review, {7});
    const QString why = review->findChild<QTextBrowser*>(QStringLiteral("Explanation"))->toPlainText();
    QVERIFY2(why.contains(QStringLiteral("保留的标题（第 2 行）")), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("1 − 编辑距离 1 ÷ 较长标题的 6 个字符")), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("编辑 1 处：替换 0 个字符，删除 0 个，插入 0 个，交换 1 处")),
             qPrintable(why));

    // Two restored at once, then one more: each at its place in list order, the caret (and
    // the line label) on the first title of the step.
    SelectLines(*review, {7, 8});
    QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("RestoreButton")), Qt::LeftButton);
    QCOMPARE(EditorText(w.right),
             Crlf(
                 "北京欢迎你\n今天天气很好\nBreaking News\n今天气天很好\n北京欢迎你们\n明天有雨\n他说\"你好\",再见\n"));
    QCOMPARE(w.rightLabel.text(), QStringLiteral("行数:4/7"));
    SelectLines(*review, {3});
    auto& restore = *review->findChild<QPushButton*>(QStringLiteral("RestoreButton"));
    QCOMPARE(restore.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    QTest::mouseClick(&restore, Qt::LeftButton);
    QCOMPARE(EditorText(w.right),
             Crlf("北京欢迎你\n今天天气很好\n北京欢迎您\nBreaking News\n今天气天很好\n北京欢迎你们\n"
                  "明天有雨\n他说\"你好\",再见\n"));
    QCOMPARE(w.rightLabel.text(), QStringLiteral("行数:3/8"));
    QCOMPARE(review->TableModel().data(review->TableModel().index(0, RemovalTableModel::State), Qt::DisplayRole),
             QVariant(QStringLiteral("已恢复")));

    // Undo takes the last restore back.
    QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("UndoButton")), Qt::LeftButton);
    const QString restoredText =
        Crlf("北京欢迎你\n今天天气很好\nBreaking News\n今天气天很好\n北京欢迎你们\n明天有雨\n他说\"你好\",再见\n");
    QCOMPARE(EditorText(w.right), restoredText);
    QCOMPARE(review->findChild<QLabel*>(QStringLiteral("Summary"))->text(),
             QStringLiteral("上次去重：共 11 个标题，保留 5 个，去除 6 个，其中已恢复 2 个。"));

    // The titles, exported through the window's own button, and the review without the titles
    // restored, for spreadsheets (RFC 4180 quoting, a byte-order mark) and as text.
    test::ModalDriver exporting;
    exporting.ChooseFile(folder.filePath(QStringLiteral("kept.txt"))).OnMessageBox();
    exporting.Run([&] { QTest::mouseClick(&w.Get<QPushButton>("Button3"), Qt::LeftButton); });
    QCOMPARE(exporting.Problems(), QStringList());
    QCOMPARE(exporting.boxes().at(0).text, QStringLiteral("导出成功！"));
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("kept.txt"))), restoredText.toUtf8());
    Export(*review, "ExportCsvButton", folder.filePath(QStringLiteral("review.CSV")));
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("review.CSV"))),
             QByteArray("\xEF\xBB\xBF"
                        "line,title,removed_by_line,removed_by_title,score\r\n"
                        "3,北京欢迎您,1,北京欢迎你,80\r\n"
                        "4,今天天气很好啊,2,今天天气很好,85.71428571428571\r\n"
                        "6,breaking news,5,Breaking News,100\r\n"
                        "11,\"他说\"\"你好\"\",再见!\",10,\"他说\"\"你好\"\",再见\",90\r\n"));
    Export(*review, "ExportTsvButton", folder.filePath(QStringLiteral("review.tsv")), "文件已存在，是否覆盖?");
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("review.tsv"))),
             QByteArray("line\ttitle\tremoved_by_line\tremoved_by_title\tscore\r\n"
                        "3\t北京欢迎您\t1\t北京欢迎你\t80\r\n"
                        "4\t今天天气很好啊\t2\t今天天气很好\t85.71428571428571\r\n"
                        "6\tbreaking news\t5\tBreaking News\t100\r\n"
                        "11\t他说\"你好\",再见!\t10\t他说\"你好\",再见\t90\r\n"));

    // A second pass, at 90: the open review follows it, its restores gone with the old pass.
    w.Get<ThresholdEdit>("edtSimilarRatio").findChild<QLineEdit*>()->setText(QStringLiteral("90"));
    w.Run();
    QCOMPARE(review->findChild<QLabel*>(QStringLiteral("Summary"))->text(),
             QStringLiteral("上次去重：共 11 个标题，保留 9 个，去除 2 个，其中已恢复 0 个。"));
    QCOMPARE(ShownLines(*review), QList<int>{});  // still filtered to 80-84
    QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("ClearFilter")), Qt::LeftButton);
    QCOMPARE(ShownLines(*review), (QList<int>{6, 11}));
    QVERIFY(!review->findChild<QPushButton*>(QStringLiteral("UndoButton"))->isEnabled());
}

void ReviewWindowTest::closingTheMainWindowEndsTheProgramWithTheReviewOpen() {
    Window w;
    w.frame.findChild<QAction*>(QStringLiteral("ReviewAction"))->trigger();
    QVERIFY(w.Review()->isVisible());
    // The program's own event loop ends when the main window closes (exit code 0), not when
    // the test's timer gives up (1).
    QTimer::singleShot(0, &w.frame, [&] { w.frame.close(); });
    QTimer::singleShot(5000, qApp, [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(ReviewWindowTest)
#include "ReviewWindowTest.moc"
