// The removal pass's sink into the right editor, driven here as the pass drives it: kept
// titles one after another, with pauses that stand for long turns. Whatever the pauses, every
// event is handled with every title handed over before it in the editor, as if each had been
// appended on its own, and user edits in between act on that text.
#include <functional>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

#include "files/EditorText.h"
#include "files/TitleQString.h"
#include "ui/KeptTitleAppender.h"

using namespace quenfold;

namespace {

// The editor text that appending each title on its own by the line rule gives.
void AppendByRule(QString& text, const QString& title) {
    text = text.isEmpty() || text.endsWith(QStringLiteral("\r\n")) ? text + title + QStringLiteral("\r\n")
                                                                   : text + QStringLiteral("\r\n") + title;
}

// Runs `action` in the next round of event processing.
void Post(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

QString TitleNumber(int i) { return i % 7 == 3 ? QString() : QStringLiteral("标题%1").arg(i); }

}  // namespace

class KeptTitleAppenderTest : public QObject {
    Q_OBJECT

private slots:
    void eventsAndEditsSeeEveryTitleHandedOver_data();
    void eventsAndEditsSeeEveryTitleHandedOver();
    void roundFollowsALongTurnAtOnce();
    void titlesStillWaitingReachTheEditorWhenThePassFails();
};

void KeptTitleAppenderTest::eventsAndEditsSeeEveryTitleHandedOver_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("no edit") << "";
    QTest::newRow("right editor cleared") << "clear";
    QTest::newRow("typed at the end") << "type at end";
    QTest::newRow("typed at the start") << "type at start";
}

void KeptTitleAppenderTest::eventsAndEditsSeeEveryTitleHandedOver() {
    QFETCH(QString, edit);
    QPlainTextEdit editor;
    editor.resize(300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);

    const int titles = KeptTitleAppender::kTitlesOneByOne + 900;
    QString expected;  // every title handed over so far, each appended on its own
    int handled = 0;
    int mismatches = 0;
    int editsInBatches = 0;
    {
        KeptTitleAppender append(editor, {&editor});
        for (int i = 0; i < titles; ++i) {
            AppendByRule(expected, TitleNumber(i));
            append(TitleFromQString(TitleNumber(i)));
            // An event posted now is handled in a later round, whenever that comes.
            Post([&, i] {
                ++handled;
                if (EditorText(editor) != expected) ++mismatches;
                if (i % 50 != 7 || edit.isEmpty()) return;
                if (i >= KeptTitleAppender::kTitlesOneByOne) ++editsInBatches;
                if (edit == "clear") {
                    editor.clear();
                    expected.clear();
                } else if (edit == "type at end") {
                    editor.moveCursor(QTextCursor::End);
                    QTest::keyClicks(&editor, "x");
                    expected += u'x';
                } else {
                    editor.moveCursor(QTextCursor::Start);
                    QTest::keyClicks(&editor, "y");
                    expected.prepend(u'y');
                }
            });
            // Long turns now and then, so that rounds come while titles are batched.
            if (i % 100 == 50) QTest::qSleep(KeptTitleAppender::kEventIntervalMs + 5);
        }
        append.Finish();
        QCoreApplication::processEvents();  // when the last title had a round of its own
        QCOMPARE(handled, titles);
        QCOMPARE(mismatches, 0);
    }
    QCOMPARE(EditorText(editor), expected);
    // The caret follows the appends (an edit in the last round may leave it elsewhere).
    if (edit.isEmpty()) QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
    if (!edit.isEmpty()) QVERIFY(editsInBatches > 0);
    // The first titles went in one by one, the later ones in fewer changes than titles.
    QVERIFY(changes.count() > KeptTitleAppender::kTitlesOneByOne);
    QVERIFY(changes.count() < titles);
}

void KeptTitleAppenderTest::roundFollowsALongTurnAtOnce() {
    QPlainTextEdit editor;
    KeptTitleAppender append(editor, {});
    for (int i = 0; i < KeptTitleAppender::kTitlesOneByOne + 10; ++i) append(u"t");
    bool handled = false;
    Post([&] { handled = true; });
    QTest::qSleep(KeptTitleAppender::kEventIntervalMs + 5);  // a long turn
    append(u"after the long turn");
    QVERIFY(handled);
    QCOMPARE(editor.document()->lastBlock().previous().text(), QStringLiteral("after the long turn"));
    // The last title's round comes with Finish, after its append.
    append(u"last");
    QString seen;
    Post([&] { seen = editor.document()->lastBlock().previous().text(); });
    append.Finish();
    QCOMPARE(seen, QStringLiteral("last"));
}

void KeptTitleAppenderTest::titlesStillWaitingReachTheEditorWhenThePassFails() {
    QPlainTextEdit editor;
    QString expected;
    {
        KeptTitleAppender append(editor, {&editor});
        for (int i = 0; i < KeptTitleAppender::kTitlesOneByOne + 50; ++i) {
            AppendByRule(expected, TitleNumber(i));
            append(TitleFromQString(TitleNumber(i)));
        }
        // The pass fails here: no Finish.
    }
    QCOMPARE(EditorText(editor), expected);
}

QTEST_MAIN(KeptTitleAppenderTest)
#include "KeptTitleAppenderTest.moc"
