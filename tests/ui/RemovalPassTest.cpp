// The removal pass through Button1: result, completion box, and the user acting while it
// runs (actions are injected from inside the pass's event processing).
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "WindowFixture.h"
#include "files/EditorText.h"
#include "files/TitleQString.h"
#include "similarity/DropNearDuplicates.h"
#include "support/ModalDriver.h"
#include "ui/KeptTitleAppender.h"
#include "ui/LinePosition.h"
#include "ui/Main.h"
#include "ui/ThresholdEdit.h"

using namespace quenfold;

namespace {

// The base fixture is constructed before these members (base classes come first in C++), so Get
// can already find the children by name in the member initialisers.
struct Window : test::ShownWindow {
    QPlainTextEdit& left = Get<QPlainTextEdit>("mmo1");
    QPlainTextEdit& right = Get<QPlainTextEdit>("mmo3");
    QPushButton& start = Get<QPushButton>("Button1");
    ThresholdEdit& threshold = Get<ThresholdEdit>("edtSimilarRatio");

    // The threshold control is driven through its inner QLineEdit, just as typed text would reach
    // it.
    void SetThreshold(const QString& text) { threshold.findChild<QLineEdit*>()->setText(text); }

    test::SeenBox done;  // what the completion box of the last Run showed

    // Clicks Button1 and answers the completion box; returns whether it came, alone.
    bool Run() {
        test::ModalDriver dialogs;
        dialogs.OnMessageBox();
        dialogs.Run([&] { QTest::mouseClick(&start, Qt::LeftButton); });
        // Clean() is false if any other dialog came or the completion box never did; boxes().at(0)
        // is then known to be that box.
        if (!dialogs.Clean()) return false;
        done = dialogs.boxes().at(0);
        return true;
    }

    // Runs `action` once, inside the event processing after the `kept`-th kept title.
    void AfterKept(int kept, std::function<void()> action) {
        // The counter and the connection are held in shared pointers so that every copy of the
        // lambda Qt keeps works on the same state, and the lambda can disconnect itself.
        auto counter = std::make_shared<int>(0);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(&right, &QPlainTextEdit::textChanged, &frame, [this, kept, counter, connection, action] {
                // Counts only changes made while Button1 is disabled, that is while a pass runs,
                // so edits made before the click are ignored.
                if (!start.isEnabled() && ++*counter == kept) {
                    QObject::disconnect(*connection);
                    // Zero-delay timer: the action runs on a later turn of the pass's event
                    // processing instead of inside the textChanged emission.
                    QTimer::singleShot(0, &frame, action);
                }
            });
    }
};

QString Crlf(const char* lines) {
    // Test texts are written with LF and turned into CR LF, the break the editors keep.
    return QString::fromUtf8(lines).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace

class RemovalPassTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTitlesInOrderAndReportsCompletion_data();
    void keepsTitlesInOrderAndReportsCompletion();
    void emptyLeftEditorDoesNothing();
    void thresholdChangedDuringThePass();
    void rightEditorClearedDuringThePass();
    void leftEditorClearedDuringThePass();
    void typingIntoTheRightEditorDuringThePass();
    void closingDuringThePassWaitsForTheBox();
    void importRunAndExportThroughTheButtons();
    void importAndExportDuringThePass();
    void labelFollowsEveryAppend();
    void rightEditorScrollsToItsNewestLine();
    void failedImportShowsTheErrorBoxAndTheWindowGoesOn();
    void userActsWhileKeptTitlesAreBatched();
};

void RemovalPassTest::keepsTitlesInOrderAndReportsCompletion_data() {
    QTest::addColumn<QString>("titles");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("label");
    // abcde and abcdx score exactly 80, which reaches an 80 threshold, so abcdx is dropped; two
    // kept titles with a final break make three lines in the label.
    QTest::newRow("score 80 reaches 80") << Crlf("abcde\nabcdx\nxyz\n") << "80" << Crlf("abcde\nxyz\n") << "行数:3/3";
    QTest::newRow("score 80 stays below 80.01")
        << Crlf("abcde\nabcdx\n") << "80.01" << Crlf("abcde\nabcdx\n") << "行数:3/3";
    // At 99, "Title" and "title" still count as one, while the CJK title is kept.
    QTest::newRow("ASCII case folds") << Crlf("Title\ntitle\n标题\n") << "99" << Crlf("Title\n标题\n") << "行数:3/3";
    // One CR LF is a single empty title, and it is kept.
    QTest::newRow("a single CR LF is one empty title") << Crlf("\n") << "80" << Crlf("\n") << "行数:2/2";
    // The duplicate without a final break is dropped, and the kept title is written with a CR LF.
    QTest::newRow("no final break") << Crlf("新闻一\n新闻一") << "80" << Crlf("新闻一\n") << "行数:2/2";
    // An empty threshold drops even titles sharing no character with the first, so only the first
    // is kept.
    QTest::newRow("empty threshold keeps the first")
        << Crlf("aaaa\nbbbb\ncccc\n") << "" << Crlf("aaaa\n") << "行数:2/2";
    // A kept title's first unit is copied as it is, never read as a byte-order mark.
    const QString marks = QStringLiteral(u"\uFEFFabc\r\nabc\r\n\uFFFEabc\r\n");
    // Three kept titles with a final break make four lines.
    QTest::newRow("titles beginning with U+FEFF and U+FFFE") << marks << "80" << marks << "行数:4/4";
}

void RemovalPassTest::keepsTitlesInOrderAndReportsCompletion() {
    QFETCH(QString, titles);
    QFETCH(QString, threshold);
    QFETCH(QString, kept);
    QFETCH(QString, label);
    Window w;
    ReplaceEditorText(w.left, titles);
    // Leftover text in the right editor must be replaced by the pass's result, not extended.
    w.right.setPlainText(QStringLiteral("old result"));
    w.SetThreshold(threshold);
    const bool boxShown = w.Run();
    QCOMPARE(EditorText(w.right), kept);
    // The pass reads the left editor and never changes it.
    QCOMPARE(EditorText(w.left), titles);
    QVERIFY(boxShown);
    QCOMPARE(w.done.text, QStringLiteral("执行完毕！"));
    QCOMPARE(w.done.title, QStringLiteral("Quenfold"));
    QCOMPARE(w.done.icon, QMessageBox::Information);
    // The start button is disabled during the pass and enabled again once it ends.
    QVERIFY(w.start.isEnabled());
    QCOMPARE(w.Get<QLabel>("LblAddDictCount").text(), label);
}

void RemovalPassTest::emptyLeftEditorDoesNothing() {
    Window w;
    w.right.setPlainText(QStringLiteral("kept from before"));
    test::ModalDriver noDialogs;
    noDialogs.Run([&] {
        QTest::mouseClick(&w.start, Qt::LeftButton);
        // Leaves 50 ms for a completion box or any other dialog to come; Problems then reports any
        // that did.
        QTest::qWait(50);
    });
    QCOMPARE(noDialogs.Problems(), QStringList());
    QCOMPARE(w.right.toPlainText(), QStringLiteral("kept from before"));
    QVERIFY(w.start.isEnabled());
}

void RemovalPassTest::thresholdChangedDuringThePass() {
    // abcde/abcdx and qqqqq/qqqqx score 80; the threshold drops to 80 after the first title
    // is kept, so abcdx (compared before) stays and qqqqx (compared after) goes.
    Window w;
    ReplaceEditorText(w.left, Crlf("abcde\nabcdx\nqqqqq\nqqqqx\n"));
    w.SetThreshold(QStringLiteral("81"));
    w.AfterKept(1, [&] { w.SetThreshold(QStringLiteral("80")); });
    QVERIFY(w.Run());
    // With the 81 threshold, abcdx is compared before the change and survives; with 80, qqqqx is
    // compared after it and is dropped.
    QCOMPARE(EditorText(w.right), Crlf("abcde\nabcdx\nqqqqq\n"));
}

void RemovalPassTest::rightEditorClearedDuringThePass() {
    Window w;
    ReplaceEditorText(w.left, Crlf("aaaa\nbbbb\ncccc\n"));
    // After aaaa is appended, Button5 empties the right editor; the pass keeps appending bbbb and
    // cccc.
    w.AfterKept(1, [&] { w.Get<QPushButton>("Button5").click(); });
    QVERIFY(w.Run());
    QCOMPARE(EditorText(w.right), Crlf("bbbb\ncccc\n"));
    // The label is refreshed after the later appends: two titles with a final break, three lines.
    QCOMPARE(w.Get<QLabel>("LblAddDictCount").text(), QStringLiteral("行数:3/3"));
}

void RemovalPassTest::leftEditorClearedDuringThePass() {
    Window w;
    ReplaceEditorText(w.left, Crlf("aaaa\nbbbb\ncccc\n"));
    w.AfterKept(1, [&] { w.Get<QPushButton>("Button4").click(); });
    // The pass works on the titles it read when it started, so clearing the left editor mid-pass
    // still yields all three.
    QVERIFY(w.Run());
    QVERIFY(w.left.document()->isEmpty());
    QCOMPARE(EditorText(w.right), Crlf("aaaa\nbbbb\ncccc\n"));
}

void RemovalPassTest::typingIntoTheRightEditorDuringThePass() {
    Window w;
    ReplaceEditorText(w.left, Crlf("aaaa\nbbbb\ncccc\n"));
    w.AfterKept(1, [&] { QTest::keyClicks(&w.right, "x"); });
    QVERIFY(w.Run());
    // After the typed x the text no longer ends with a break, so titles go on new lines.
    QCOMPARE(EditorText(w.right), Crlf("aaaa\nx\nbbbb\ncccc"));
}

void RemovalPassTest::closingDuringThePassWaitsForTheBox() {
    Window w;
    ReplaceEditorText(w.left, Crlf("aaaa\nbbbb\ncccc\n"));
    // Set from inside the box callback, showing that the window was still visible when the
    // completion box appeared.
    bool visibleAtBox = false;
    w.AfterKept(1, [&] { w.frame.close(); });
    test::ModalDriver dialogs;
    dialogs.OnMessageBox(QMessageBox::Ok, {}, [&](QMessageBox&) { visibleAtBox = w.frame.isVisible(); });
    dialogs.Run([&] { QTest::mouseClick(&w.start, Qt::LeftButton); });
    QCOMPARE(dialogs.Problems(), QStringList());
    QVERIFY(visibleAtBox);
    QCOMPARE(EditorText(w.right), Crlf("aaaa\nbbbb\ncccc\n"));
    // The close asked for mid-pass takes effect only after the completion box is answered.
    QVERIFY(!w.frame.isVisible());  // closed once the box was answered
}

void RemovalPassTest::importRunAndExportThroughTheButtons() {
    QTemporaryDir folder;
    QFile input(folder.filePath(QStringLiteral("titles.txt")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    // Written in the local 8-bit encoding with LF breaks; the import must show them as CR LF
    // lines.
    input.write(QStringLiteral("股市收盘上涨\n股市收盘上涨\n天气晴朗\n").toLocal8Bit());
    input.close();

    Window w;
    test::ModalDriver importing;
    importing.ChooseFile(input.fileName());
    importing.Run([&] { QTest::mouseClick(&w.Get<QPushButton>("Button2"), Qt::LeftButton); });
    QCOMPARE(importing.Problems(), QStringList());
    QCOMPARE(EditorText(w.left), Crlf("股市收盘上涨\n股市收盘上涨\n天气晴朗\n"));
    QCOMPARE(w.Get<QLabel>("LblSysDictCount").text(), QStringLiteral("行数:1/3"));

    QVERIFY(w.Run());

    test::ModalDriver exporting;
    // The "new" folder does not exist yet, and the name has no extension; the file is expected at
    // that path with ".txt" added.
    const QString chosen = folder.filePath(QStringLiteral("new/result"));
    exporting.ChooseFile(chosen).OnMessageBox();
    exporting.Run([&] { QTest::mouseClick(&w.Get<QPushButton>("Button3"), Qt::LeftButton); });
    QCOMPARE(exporting.Problems(), QStringList());
    const test::SeenBox exported = exporting.boxes().at(0);
    QCOMPARE(exported.title, QStringLiteral("提示"));
    QCOMPARE(exported.text, QStringLiteral("导出成功！"));
    QFile output(chosen + QStringLiteral(".txt"));
    QVERIFY(output.open(QIODevice::ReadOnly));
    // The repeated title is removed, and the file is written in the local 8-bit encoding with CR
    // LF breaks.
    QCOMPARE(output.readAll(), Crlf("股市收盘上涨\n天气晴朗\n").toLocal8Bit());
}

void RemovalPassTest::importAndExportDuringThePass() {
    QTemporaryDir folder;
    QFile other(folder.filePath(QStringLiteral("other.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("x\ny\n");
    other.close();
    const QString exportedPath = folder.filePath(QStringLiteral("partial.txt"));

    Window w;
    ReplaceEditorText(w.left, Crlf("aaaa\nbbbb\ncccc\n"));
    w.AfterKept(1, [&] {
        // Both clicks run inside the pass's event processing; the ModalDriver answers their
        // dialogs in the order queued below.
        w.Get<QPushButton>("Button2").click();  // the pass waits while the dialog is open
        w.Get<QPushButton>("Button3").click();
    });
    // The import's and the export's dialogs come during the pass, its completion box after it.
    test::ModalDriver dialogs;
    dialogs.ChooseFile(other.fileName()).ChooseFile(exportedPath);
    dialogs.OnMessageBox(QMessageBox::Ok, QStringLiteral("导出成功！"));
    dialogs.OnMessageBox(QMessageBox::Ok, QStringLiteral("执行完毕！"));
    dialogs.Run([&] { QTest::mouseClick(&w.start, Qt::LeftButton); });
    QCOMPARE(dialogs.Problems(), QStringList());
    // The import replaces the left editor mid-pass, yet the pass goes on with the titles it had
    // already read.
    QCOMPARE(EditorText(w.left), Crlf("x\ny\n"));
    QCOMPARE(EditorText(w.right), Crlf("aaaa\nbbbb\ncccc\n"));
    QFile partial(exportedPath);
    QVERIFY(partial.open(QIODevice::ReadOnly));
    // The export made after the first kept title holds only that title.
    QCOMPARE(partial.readAll(), QByteArray("aaaa\r\n"));
}

void RemovalPassTest::labelFollowsEveryAppend() {
    Window w;
    ReplaceEditorText(w.left, Crlf("aaaa\nbbbb\naaaa\ncccc\n"));
    QStringList labels;
    QObject::connect(&w.right, &QPlainTextEdit::textChanged, &w.frame,
                     [&] { labels << w.Get<QLabel>("LblAddDictCount").text(); });
    QVERIFY(w.Run());
    // Three titles are kept but four changes are seen: the first reading shows an empty right
    // editor, then each append adds one line.
    QCOMPARE(labels, QStringList({"行数:1/1", "行数:2/2", "行数:3/3", "行数:4/4"}));
}

void RemovalPassTest::rightEditorScrollsToItsNewestLine() {
    // Far more titles than the editor shows; at 99 none of them removes another.
    QString titles;
    // Zero-padded numbers such as t0007 and t0123 keep the titles different enough that none
    // removes another at 99.
    for (int i = 0; i < 300; ++i) titles += QStringLiteral("t%1\r\n").arg(i, 4, 10, QLatin1Char('0'));
    Window w;
    ReplaceEditorText(w.left, titles);
    w.SetThreshold(QStringLiteral("99"));
    QVERIFY(w.Run());
    QCOMPARE(EditorText(w.right), titles);
    // The caret stands after the last title, and the view shows it.
    QCOMPARE(w.right.textCursor().position(), w.right.document()->characterCount() - 1);
    QVERIFY(w.right.verticalScrollBar()->value() > 0);
    // cursorRect is in viewport coordinates, so this holds only when the caret line is scrolled
    // into view.
    QVERIFY(w.right.viewport()->rect().contains(w.right.cursorRect()));
}

void RemovalPassTest::failedImportShowsTheErrorBoxAndTheWindowGoesOn() {
    // The memory file of a process exists but cannot be read from its start.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    // Skips unless the path opens but yields no first byte, which is the case the import's error
    // path needs.
    QFile probe(unreadable);
    if (!probe.open(QIODevice::ReadOnly) || probe.read(1).size() == 1)
        QSKIP("no file here that opens but cannot be read");
    probe.close();

    Window w;
    ReplaceEditorText(w.left, Crlf("kept\n"));
    test::ModalDriver dialogs;
    dialogs.ChooseFile(unreadable).OnMessageBox();
    dialogs.Run([&] { QTest::mouseClick(&w.Get<QPushButton>("Button2"), Qt::LeftButton); });
    QCOMPARE(dialogs.Problems(), QStringList());
    const test::SeenBox error = dialogs.boxes().at(0);
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, QStringLiteral("removal_pass_test"));
    // The error text names the file that could not be read.
    QVERIFY2(error.text.contains(unreadable), qPrintable(error.text));
    QCOMPARE(EditorText(w.left), Crlf("kept\n"));
    QVERIFY(w.Run());  // the window goes on working
    QCOMPARE(EditorText(w.right), Crlf("kept\n"));
}

void RemovalPassTest::userActsWhileKeptTitlesAreBatched() {
    // Past the titles appended one by one, kept titles reach the editor in batches. In the
    // first round of events after that, the threshold drops from 99 to 80 and the right
    // editor is cleared: both act exactly after the titles kept so far, as between two
    // titles appended one by one.
    TitleList titles;
    QString text;
    // Indexes above 1499 wrap around with i % 1500, so titles 1500 to 1999 repeat the first 500
    // and are dropped at 99.
    for (int i = 0; i < 2000; ++i) {
        const QString title = QStringLiteral("标题%1").arg(i % 1500, 4, 10, QLatin1Char('0'));
        titles.push_back(TitleFromQString(title));
        text += title + QStringLiteral("\r\n");
    }
    Window w;
    ReplaceEditorText(w.left, text);
    w.SetThreshold(QStringLiteral("99"));
    int keptBefore = -1;
    QObject::connect(&w.right, &QPlainTextEdit::textChanged, &w.frame, [&] {
        // Fires once, on the first change during the pass after the editor already holds more than
        // kTitlesOneByOne lines; keptBefore set to 0 marks it as armed.
        if (w.start.isEnabled() || keptBefore >= 0 || EditorLineCount(w.right) <= KeptTitleAppender::kTitlesOneByOne)
            return;
        keptBefore = 0;
        QTimer::singleShot(0, &w.frame, [&] {
            // Records how far the pass had got at the moment the threshold changes and the right
            // editor is cleared.
            keptBefore = EditorLineCount(w.right);
            w.SetThreshold(QStringLiteral("80"));
            w.Get<QPushButton>("Button5").click();
        });
    });
    QVERIFY(w.Run());
    QVERIFY(keptBefore > KeptTitleAppender::kTitlesOneByOne);

    int sunk = 0;
    // Replays the pass without the window: a title seen by the sink before keptBefore titles have
    // been kept is compared at 99, any later one at 80.
    const TitleList kept = DropNearDuplicates(
        titles, [&] { return Threshold(sunk < keptBefore ? 99.0 : 80.0); }, [&](const Title&) { ++sunk; });
    QString after;
    // Only titles kept after the clear remain in the right editor, each followed by CR LF.
    for (std::size_t k = static_cast<std::size_t>(keptBefore); k < kept.size(); ++k)
        after += TitleToQString(kept[k]) + QStringLiteral("\r\n");
    QCOMPARE(EditorText(w.right), after);
    // The kept titles plus the empty line after the final break.
    const int lines = static_cast<int>(kept.size()) - keptBefore + 1;
    QCOMPARE(w.Get<QLabel>("LblAddDictCount").text(), QStringLiteral("行数:%1/%1").arg(lines));
    // The caret ends at the end of the text, as with titles appended one by one.
    QCOMPARE(w.right.textCursor().position(), w.right.document()->characterCount() - 1);
}

QTEST_MAIN(RemovalPassTest)
#include "RemovalPassTest.moc"
