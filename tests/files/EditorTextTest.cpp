#include "files/EditorText.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace quenfold {

class EditorTextTest : public QObject {
    Q_OBJECT

private slots:
    void textJoinsLinesWithCrLf_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << "a" << "a";
        QTest::newRow("final break") << "a\n" << "a\r\n";
        QTest::newRow("two lines") << "a\nb" << "a\r\nb";
        QTest::newRow("empty lines") << "\n\n" << "\r\n\r\n";
        // Characters a plain-text export of the document would change stay as they are.
        QTest::newRow("nbsp, line separator") << QStringLiteral(u"a\u00a0b\u2028c") << QStringLiteral(u"a\u00a0b\u2028c");
    }
    void textJoinsLinesWithCrLf() {
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        QPlainTextEdit editor;
        editor.setPlainText(plain);
        QCOMPARE(EditorText(editor), expected);
    }

    void replaceNotifiesOnlyChanges_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        QTest::newRow("empty by empty") << "" << "" << "" << 0;
        QTest::newRow("same lines") << "a\r\nb\r\n" << "a\r\nb\r\n" << "a\r\nb\r\n" << 0;
        QTest::newRow("same, no final break") << "a\r\nb" << "a\r\nb" << "a\r\nb" << 0;
        QTest::newRow("final break added") << "a\r\nb" << "a\r\nb\r\n" << "a\r\nb\r\n" << 1;
        QTest::newRow("final break removed") << "a\r\nb\r\n" << "a\r\nb" << "a\r\nb" << 1;
        QTest::newRow("emptied") << "old" << "" << "" << 1;
        QTest::newRow("filled") << "" << "中\r\n\r\n" << "中\r\n\r\n" << 1;
        QTest::newRow("one line differs") << "a\r\nb\r\nc" << "a\r\nB\r\nc" << "a\r\nB\r\nc" << 1;
        QTest::newRow("lone CR and LF end lines") << "a\r\nb" << "a\rb\nc" << "a\r\nb\r\nc" << 1;
    }
    void replaceNotifiesOnlyChanges() {
        QFETCH(QString, before);
        QFETCH(QString, replacement);
        QFETCH(QString, after);
        QFETCH(int, changes);
        QPlainTextEdit editor;
        ReplaceEditorText(editor, before);
        QCOMPARE(EditorText(editor), before);
        editor.moveCursor(QTextCursor::End);
        const int caretBefore = editor.textCursor().position();
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        ReplaceEditorText(editor, replacement);
        QCOMPARE(EditorText(editor), after);
        QCOMPARE(spy.count(), changes);
        QCOMPARE(editor.textCursor().position(), changes ? 0 : caretBefore);
    }

    void appendFollowsTheLineRule_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty text") << "" << "a" << "a\r\n";
        QTest::newRow("after a final break") << "a\r\n" << "b" << "a\r\nb\r\n";
        QTest::newRow("no final break") << "a" << "b" << "a\r\nb";
        QTest::newRow("empty title") << "" << "" << "\r\n";
        QTest::newRow("after an empty line") << "x\r\n\r\n" << "y" << "x\r\n\r\ny\r\n";
    }
    void appendFollowsTheLineRule() {
        QFETCH(QString, before);
        QFETCH(QString, title);
        QFETCH(QString, after);
        QPlainTextEdit editor;
        ReplaceEditorText(editor, before);  // leaves the caret at 0
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        AppendEditorLine(editor, title);
        QCOMPARE(EditorText(editor), after);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
        QVERIFY(!editor.textCursor().hasSelection());
    }

    void appendsJoinTitlesLikeTheLineJoiningRule() {
        QPlainTextEdit editor;
        for (const QString& title : {QStringLiteral("a"), QString(), QStringLiteral("标题")}) AppendEditorLine(editor, title);
        QCOMPARE(EditorText(editor), QStringLiteral(u"a\r\n\r\n标题\r\n"));
    }
};

}  // namespace quenfold

QTEST_MAIN(quenfold::EditorTextTest)
#include "EditorTextTest.moc"
