// The line position label text, the default error presentation and the splitter's limits.
#include <stdexcept>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

#include "support/ModalDriver.h"
#include "ui/ErrorPresentation.h"
#include "ui/LinePosition.h"
#include "ui/PaneSplitter.h"

using namespace quenfold;

class WindowPiecesTest : public QObject {
    Q_OBJECT

private slots:
    void linePosition_data();
    void linePosition();
    void linePositionChangesNothing();
    void applicationTitle_data();
    void applicationTitle();
    void errorBoxText_data();
    void errorBoxText();
    void handlerFailureShowsErrorBoxAndReturns();
    void splitterLimits_data();
    void splitterLimits();
};

void WindowPiecesTest::linePosition_data() {
    QTest::addColumn<QString>("text");  // "|" marks the selection start, "^" its other end
    QTest::addColumn<QString>("label");
    const auto row = [](const char* text, const char* label) {
        QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(label);
    };
    // The label is the line of the selection start over the line count; a final empty line after a
    // trailing newline counts only while the caret is on it: "a\n\n|" gives 3/3 but "a\n|\n" gives
    // 2/2.
    row("|", "行数:1/1");
    row("a|", "行数:1/1");
    row("|a\n", "行数:1/1");
    row("a\n|", "行数:2/2");
    row("a\n|b\nc\n", "行数:2/3");
    row("a\nb\nc\n|", "行数:4/4");
    row("a\nb\n|c", "行数:3/3");
    row("a\n|\n", "行数:2/2");
    row("a\n\n|", "行数:3/3");
    row("1\n2|22\n3\n4\n5^55\n6", "行数:2/6");  // selection made downwards
    row("1\n2^22\n3\n4\n5|55\n6", "行数:2/6");  // the same selection made upwards
}

// Fills an editor from a table text: lines break at "\n"; "|" is where the caret ends and
// "^" the anchor of a selection.
static void Fill(QPlainTextEdit& editor, QString text) {
    const qsizetype anchor = text.indexOf(u'^');
    text.remove(u'^');
    const qsizetype caret = text.indexOf(u'|');
    text.remove(u'|');
    // Removing a marker shifts a later one back by one: in "1\n2|22\n3\n4\n5^55\n6" the ^ at 12
    // becomes anchor 11 and the caret stays at 3; without ^ the anchor equals the caret, giving no
    // selection.
    int anchorAt = anchor < 0 ? int(caret) : int(anchor < caret ? anchor : anchor - 1);
    int caretAt = int(anchor >= 0 && anchor < caret ? caret - 1 : caret);
    editor.setPlainText(text);
    QTextCursor cursor(editor.document());
    // The anchor is placed first and the caret moved with KeepAnchor, so the selection keeps the
    // direction the markers give.
    cursor.setPosition(anchorAt);
    cursor.setPosition(caretAt, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

void WindowPiecesTest::linePosition() {
    QFETCH(QString, text);
    QFETCH(QString, label);
    QPlainTextEdit editor;
    Fill(editor, text);
    QCOMPARE(FormatLinePosition(editor), label);
}

void WindowPiecesTest::linePositionChangesNothing() {
    QPlainTextEdit editor;
    QStringList lines;
    for (int i = 1; i <= 1200; ++i) lines << QString::number(i);
    editor.setPlainText(lines.join(u'\n'));
    QTextCursor cursor(editor.document()->findBlockByNumber(999));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    bool changed = false;
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] { changed = true; });
    QObject::connect(&editor, &QPlainTextEdit::cursorPositionChanged, [&] { changed = true; });
    QCOMPARE(FormatLinePosition(editor), QStringLiteral("行数:1000/1200"));
    QVERIFY(!changed);
    QCOMPARE(editor.textCursor().selectedText(), QStringLiteral("1000"));
}

// The title is the file name up to its first dot, with the first character kept and the rest
// lowered: QUENFOLD gives Quenfold, aBC gives abc, and the dot in the folder a.b plays no part.
void WindowPiecesTest::applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/quenfold"
                           << "quenfold";
    QTest::newRow("upper case after the first") << "/opt/QUENFOLD"
                                                << "Quenfold";
    QTest::newRow("cut at the first dot") << "/a.b/My.Tool.exe"
                                          << "My";
    QTest::newRow("first character kept") << "x/aBC"
                                          << "abc";
}

void WindowPiecesTest::applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

// A dot is added unless the message is empty or its last character is '.' or sorts before it: '!'
// (0x21) keeps the text as it is, '/' (0x2F) gets the dot.
void WindowPiecesTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("Chinese") << "无法打开文件"
                             << "无法打开文件.";
    QTest::newRow("dot") << "Done."
                         << "Done.";
    QTest::newRow("before the dot in code order") << "Really!"
                                                  << "Really!";
    QTest::newRow("the character after the dot") << "a/"
                                                 << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void WindowPiecesTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
}

void WindowPiecesTest::handlerFailureShowsErrorBoxAndReturns() {
    // RunHandler is noexcept: a failure that escaped it would end the test program here.
    test::ModalDriver dialogs;
    dialogs.OnMessageBox();
    int ran = 0;
    // Run drives the handler while the driver answers the box it raises.
    dialogs.Run([&] {
        RunHandler([&] {
            ++ran;
            throw std::runtime_error("读取失败");
        });
    });
    // It returns only once the modal box has been answered.
    QCOMPARE(dialogs.Problems(), QStringList());
    // The box shows the exception's message with the dot added, under a title made from the test
    // program's own file name.
    const test::SeenBox seen = dialogs.boxes().at(0);
    QCOMPARE(ran, 1);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, QStringLiteral("读取失败."));
    QCOMPARE(seen.title, ApplicationTitle(QCoreApplication::applicationFilePath()));
    QCOMPARE(seen.title, QStringLiteral("window_pieces_test"));

    test::ModalDriver unknownDialogs;
    unknownDialogs.OnMessageBox();
    // A thrown value that is no std::exception still yields a critical box, with a fixed text.
    unknownDialogs.Run([] { RunHandler([] { throw 42; }); });
    QCOMPARE(unknownDialogs.Problems(), QStringList());
    const test::SeenBox unknown = unknownDialogs.boxes().at(0);
    QCOMPARE(unknown.text, QStringLiteral("未知错误."));
}

void WindowPiecesTest::splitterLimits_data() {
    QTest::addColumn<int>("proposed");
    QTest::addColumn<int>("width");
    QTest::newRow("inside") << 300 << 300;
    QTest::newRow("just above the minimum") << 31 << 31;
    QTest::newRow("at the minimum snaps shut") << 30 << 0;
    QTest::newRow("below zero") << -40 << 0;
    QTest::newRow("leaves 30 on the right") << 900 << 870;
    QTest::newRow("at the right limit") << 870 << 870;
}

void WindowPiecesTest::splitterLimits() {
    QFETCH(int, proposed);
    QFETCH(int, width);
    // With 903 and 3 the right limit is 903 - 3 - 30 = 870, and anything at 30 or below snaps to
    // 0.
    QCOMPARE(SplitterTargetWidth(proposed, 903, 3), width);
}

QTEST_MAIN(WindowPiecesTest)
#include "WindowPiecesTest.moc"
