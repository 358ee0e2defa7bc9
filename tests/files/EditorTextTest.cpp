/*
 * Checks the helpers that carry titles between a QPlainTextEdit and text whose lines end in CRLF.
 * Each test builds a fresh editor and fills it through the replacing, appending, batch or pasting
 * helpers. It then compares what the text reader, the title readers and the editor's document
 * report: text, block and shown-line counts, caret position, textChanged signals and undo steps.
 * The expectations come from the line rule: a title goes after a final break and is followed by
 * one, or else goes after a new break with none following. Data slots feed their rows to the slot
 * of the same name through QFETCH.
 */
#include "files/EditorText.h"

#include <random>

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "files/TitleQString.h"
#include "similarity/Lines.h"

namespace quenfold {

namespace {

// Units the editor's document treats specially, the units that stand in for them, and others.
const char16_t kAwkwardUnits[] = {u'a',   u'\u4e2d', 0x00A0, 0x2028, 0x2029, 0xFDD0, 0xFDD1, 0xF8DF,
                                  0xF8E0, 0xF8E1,    0xF8E2, 0xF8E3, 0xF8E4, 0xF8E5, 0xD83D, 0xDE00};

// Returns how many lines the editor shows for each block (lays the blocks out first).
QList<int> ShownLinesPerBlock(const QPlainTextEdit& editor) {
    QList<int> lines;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        // Asking the layout for the block's rectangle makes it lay the block out, so lineCount
        // reports the lines the editor would really show rather than what an unlaid layout holds.
        editor.document()->documentLayout()->blockBoundingRect(block);
        lines << block.layout()->lineCount();
    }
    return lines;
}

}  // namespace

// A Qt Test object: each private slot runs as one test, and a slot ending in _data adds the rows
// that the slot of the same name reads column by column.
class EditorTextTest : public QObject {
    Q_OBJECT

private slots:
    void textJoinsLinesWithCrLf_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected");
        // A null QString and an empty one both read back as empty text.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << "a"
                                  << "a";
        // A trailing LF makes a second, empty block, and the reader ends every block but the last
        // with CRLF, giving "a\r\n".
        QTest::newRow("final break") << "a\n"
                                     << "a\r\n";
        QTest::newRow("two lines") << "a\nb"
                                   << "a\r\nb";
        // Three empty blocks give two CRLFs and nothing else.
        QTest::newRow("empty lines") << "\n\n"
                                     << "\r\n\r\n";
    }
    void textJoinsLinesWithCrLf() {
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        QPlainTextEdit editor;
        // The text goes in through Qt's own setPlainText, so the reader is checked against the
        // document's block splitting rather than against the replacement helper.
        editor.setPlainText(plain);
        QCOMPARE(EditorText(editor), expected);
    }

    void replaceNotifiesOnlyChanges_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        // The number of textChanged signals the second replacement must emit: 0 when the text read
        // back is already the same, 1 otherwise.
        QTest::newRow("empty by empty") << ""
                                        << ""
                                        << "" << 0;
        QTest::newRow("same lines") << "a\r\nb\r\n"
                                    << "a\r\nb\r\n"
                                    << "a\r\nb\r\n"
                                    << 0;
        QTest::newRow("same, no final break") << "a\r\nb"
                                              << "a\r\nb"
                                              << "a\r\nb" << 0;
        QTest::newRow("final break added") << "a\r\nb"
                                           << "a\r\nb\r\n"
                                           << "a\r\nb\r\n"
                                           << 1;
        QTest::newRow("final break removed") << "a\r\nb\r\n"
                                             << "a\r\nb"
                                             << "a\r\nb" << 1;
        QTest::newRow("emptied") << "old"
                                 << ""
                                 << "" << 1;
        QTest::newRow("filled") << ""
                                << "中\r\n\r\n"
                                << "中\r\n\r\n"
                                << 1;
        QTest::newRow("one line differs") << "a\r\nb\r\nc"
                                          << "a\r\nB\r\nc"
                                          << "a\r\nB\r\nc" << 1;
        // A lone CR and a lone LF each end a line and read back as CRLF, so the text read differs
        // from the replacement given.
        QTest::newRow("lone CR and LF end lines") << "a\r\nb"
                                                  << "a\rb\nc"
                                                  << "a\r\nb\r\nc" << 1;
    }
    void replaceNotifiesOnlyChanges() {
        QFETCH(QString, before);
        QFETCH(QString, replacement);
        QFETCH(QString, after);
        QFETCH(int, changes);
        QPlainTextEdit editor;
        ReplaceEditorText(editor, before);
        QCOMPARE(EditorText(editor), before);
        // The caret is moved to the end so that the check below can tell a real change, which
        // leaves the caret at 0, from an unchanged text, which leaves it here.
        editor.moveCursor(QTextCursor::End);
        const int caretBefore = editor.textCursor().position();
        // The spy starts after the first replacement, so only the second one is counted.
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
        QTest::newRow("empty text") << ""
                                    << "a"
                                    << "a\r\n";
        QTest::newRow("after a final break") << "a\r\n"
                                             << "b"
                                             << "a\r\nb\r\n";
        // With no final break, the break goes before the new title and the text still ends without
        // one.
        QTest::newRow("no final break") << "a"
                                        << "b"
                                        << "a\r\nb";
        // An empty title into an empty editor still adds a line: the text becomes one CRLF.
        QTest::newRow("empty title") << ""
                                     << ""
                                     << "\r\n";
        QTest::newRow("after an empty line") << "x\r\n\r\n"
                                             << "y"
                                             << "x\r\n\r\ny\r\n";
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
        // characterCount counts the document's closing paragraph separator, so one less is the
        // position just past the last character: the caret ends at the very end.
        QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
        QVERIFY(!editor.textCursor().hasSelection());
    }

    // Characters the document takes for line breaks or changes in its plain text stay inside
    // their title, on one shown line, through the import's replacement and the pass's appends.
    void titlesKeepEveryCharacterOnOneLine_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("paragraph separator") << QStringLiteral(u"上\u2029下");
        QTest::newRow("line separator") << QStringLiteral(u"a\u2028b");
        QTest::newRow("U+FDD0 and U+FDD1") << QStringLiteral(u"\uFDD0x\uFDD1");
        QTest::newRow("no-break space") << QStringLiteral(u"a\u00a0b");
        QTest::newRow("a stand-in unit itself") << QStringLiteral(u"\uF8E2");
        QTest::newRow("the escape unit, alone and before a stand-in") << QStringLiteral(u"\uF8E0\uF8E0\uF8E1x\uF8E0");
        QTest::newRow("all of them") << QStringLiteral(u"\u2029\uF8E2\uF8E0\u2028\uFDD1");
    }
    void titlesKeepEveryCharacterOnOneLine() {
        QFETCH(QString, title);
        // Two titles, each followed by CRLF, make three blocks, the last one empty, hence the
        // three ones expected below.
        const QString text = title + QStringLiteral("\r\n") + title + QStringLiteral("\r\n");
        QPlainTextEdit imported;
        ReplaceEditorText(imported, text);
        QCOMPARE(EditorText(imported), text);
        // One shown line per block means no unit inside a title was laid out as a line break.
        QCOMPARE(ShownLinesPerBlock(imported), QList<int>({1, 1, 1}));
        QPlainTextEdit appended;
        AppendEditorLine(appended, title);
        AppendEditorLine(appended, title);
        QCOMPARE(EditorText(appended), text);
        QCOMPARE(ShownLinesPerBlock(appended), QList<int>({1, 1, 1}));
        // The editor already holds the text: nothing changes.
        QSignalSpy spy(&imported, &QPlainTextEdit::textChanged);
        // Replacing with the text the editor already holds must emit nothing.
        ReplaceEditorText(imported, text);
        QCOMPARE(spy.count(), 0);
    }

    void everyTitleRoundTrips() {
        std::mt19937 rng(7);
        QString text;
        int titles = 0;
        for (; titles < 3000; ++titles) {
            const int length = static_cast<int>(rng() % 7);
            // Lengths run from 0 to 6, so empty titles are common, and lone surrogate halves from
            // the unit table may end up paired or unpaired.
            for (int k = 0; k < length; ++k) text += QChar(kAwkwardUnits[rng() % std::size(kAwkwardUnits)]);
            text += QStringLiteral("\r\n");
        }
        QPlainTextEdit editor;
        ReplaceEditorText(editor, text);
        // The final CRLF opens one more, empty block, so 3000 titles make 3001 blocks.
        QCOMPARE(editor.document()->blockCount(), titles + 1);
        QCOMPARE(EditorText(editor), text);
    }

    // The pass reads the editor's titles straight from its document: the same titles the
    // line splitting rule reads from its text, for any text, however it came in.
    void titlesAreWhatTheLineRuleReadsFromTheText() {
        std::mt19937 rng(11);
        const QString breaks[] = {"\r\n", "\r", "\n"};
        for (int round = 0; round < 300; ++round) {
            QString text;
            const int lines = static_cast<int>(rng() % 6);
            for (int line = 0; line < lines; ++line) {
                const int length = static_cast<int>(rng() % 5);
                for (int k = 0; k < length; ++k) text += QChar(kAwkwardUnits[rng() % std::size(kAwkwardUnits)]);
                // Only the last line may go without a break, and half the time it does, so texts
                // with and without a final break both occur.
                if (line + 1 < lines || rng() % 2 == 0) text += breaks[rng() % 3];
            }
            QPlainTextEdit editor;
            ReplaceEditorText(editor, text);
            // A random append and paste of awkward units make the titles be checked after each way
            // text can come in, not only after a replacement.
            if (rng() % 2 == 0) AppendEditorLine(editor, QStringLiteral(u"\u2029\uF8E0"));
            if (rng() % 2 == 0) InsertEditorText(editor, QStringLiteral(u"\uFDD1\n"));
            // The expected titles are what the line splitting rule reads from the editor's text,
            // so the document reader must agree with it.
            const TitleList expected = SplitLines(TitleFromQString(EditorText(editor)));
            QCOMPARE(EditorTitles(editor), expected);
        }
        QPlainTextEdit empty;
        // An empty editor yields no titles, not one empty title.
        QVERIFY(EditorTitles(empty).empty());
    }

    void copyAndPasteKeepTitles() {
        QPlainTextEdit editor;
        InsertEditorText(editor, QStringLiteral(u"a\u2029b\r\nc\rd\ne\u00a0f\u2028\uF8E1"));
        // The lone CR and the lone LF become CRLF, while U+2029 and U+2028 stay inside their
        // titles.
        QCOMPARE(EditorText(editor), QStringLiteral(u"a\u2029b\r\nc\r\nd\r\ne\u00a0f\u2028\uF8E1"));
        QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
        editor.selectAll();
        // Selected text ends lines with a bare LF, unlike EditorText's CRLF.
        QCOMPARE(SelectedEditorText(editor), QStringLiteral(u"a\u2029b\nc\nd\ne\u00a0f\u2028\uF8E1"));
        // A paste replaces the selection; a copy of part of the text.
        QTextCursor cursor(editor.document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QCOMPARE(SelectedEditorText(editor), QStringLiteral("c\n"));
        InsertEditorText(editor, QStringLiteral(u"\uFDD0"));
        // Pasting U+FDD0 over "c\n" joins it to the start of "d", so the block that was "c"
        // disappears.
        QCOMPARE(EditorText(editor), QStringLiteral(u"a\u2029b\r\n\uFDD0d\r\ne\u00a0f\u2028\uF8E1"));
    }

    // The line lengths a paste would leave, with the selection (from "[" to "]", or the caret
    // at "|") joining the pasted text's first and last lines to their neighbours.
    void longestLineAfterInsert_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<qsizetype>("longest");
        QTest::newRow("into an empty editor") << "|"
                                              << "abc" << qsizetype{3};
        // Trace: "ab" + "123" + "cd" makes one line of 7, longer than "xy".
        QTest::newRow("joined to both sides") << "ab|cd\nxy"
                                              << "123" << qsizetype{7};
        // Trace: the first pasted line joins "abcd" to make "abcd12" (6), and the last makes "1e"
        // (2), so 6.
        QTest::newRow("first line joined before") << "abcd|e\nxy"
                                                  << "12\r\n1" << qsizetype{6};
        QTest::newRow("last line joined after") << "a|bcdefg"
                                                << "1\n12" << qsizetype{8};
        QTest::newRow("a middle line alone") << "a|b"
                                             << "1\r1234567\n2" << qsizetype{7};
        // Trace: "cdef\nghij" is replaced, leaving "ab1k", length 4.
        QTest::newRow("the selection replaced") << "ab[cdef\nghij]k"
                                                << "1" << qsizetype{4};
        // Only lines the paste makes count: "a12" is 3 though the untouched next line has 10
        // units.
        QTest::newRow("a longer line elsewhere does not count") << "a|\n0123456789"
                                                                << "12" << qsizetype{3};
        // CR LF counts as one break, so the pasted lines are "12", "" and "123", longest 3.
        QTest::newRow("CR LF ends a line once") << "|"
                                                << "12\r\n\r\n123" << qsizetype{3};
    }
    void longestLineAfterInsert() {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(qsizetype, longest);
        // Markers are removed in the order "[", "]", "|", and each index is taken after the
        // earlier markers are gone, so all positions refer to the bare text; an absent marker
        // gives -1.
        const qsizetype open = before.indexOf(u'[');
        before.remove(u'[');
        const qsizetype close = before.indexOf(u']');
        before.remove(u']');
        const qsizetype caret = before.indexOf(u'|');
        before.remove(u'|');
        QPlainTextEdit editor;
        ReplaceEditorText(editor, before);
        QTextCursor cursor(editor.document());
        // With a caret marker the cursor sits there with no selection; otherwise it selects from
        // "[" to "]".
        cursor.setPosition(int(caret >= 0 ? caret : open));
        if (caret < 0) cursor.setPosition(int(close), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QCOMPARE(LongestLineAfterInsert(editor, pasted), longest);
        // The lines the paste made, from the start of the selection to the caret after it.
        const int firstLine = editor.document()->findBlock(cursor.selectionStart()).blockNumber();
        InsertEditorText(editor, pasted);
        qsizetype made = 0;
        for (QTextBlock block = editor.document()->findBlockByNumber(firstLine);
             block.isValid() && block.blockNumber() <= editor.textCursor().blockNumber(); block = block.next())
            made = std::max<qsizetype>(made, block.length() - 1);
        QCOMPARE(made, longest);
    }

    // A batch leaves the text and caret that appending its titles one by one by the line
    // rule leaves (an empty title in a batch after a last line that is not empty is where
    // the breaks change sides), in one change that one undo takes back.
    void batchAppendsAsEachTitleInTurn_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("titles");
        const QStringList befores = {"", "a", "a\r\n", "x\r\n\r\n", "\r\n", "中"};
        const QList<QStringList> batches = {{"b"},
                                            {"b", "c"},
                                            {""},
                                            {"", ""},
                                            {"", "c"},
                                            {"b", "", "c", ""},
                                            {"b", "c", "", "", "d"},
                                            {QStringLiteral(u"\u2029x"), QStringLiteral(u"\uF8E0\uFDD0"), "",
                                             QStringLiteral(u"y\u2028")}};
        for (const QString& before : befores) {
            for (const QStringList& titles : batches) {
                // CRLF shows as "/" and titles are joined with "|", so each row name fits on one
                // line.
                QTest::addRow("%s + %s", qPrintable(QString(before).replace("\r\n", "/")),
                              qPrintable(titles.join(u'|')))
                    << before << titles;
            }
        }
    }
    void batchAppendsAsEachTitleInTurn() {
        QFETCH(QString, before);
        QFETCH(QStringList, titles);
        QString expected = before;
        for (const QString& title : titles) {
            // Trace for before "a" and titles {"", "c"}: "a" lacks a final break, so the empty
            // title gives "a\r\n"; that now ends in CRLF, so "c" gives "a\r\nc\r\n".
            expected = expected.isEmpty() || expected.endsWith(QStringLiteral("\r\n"))
                           ? expected + title + QStringLiteral("\r\n")
                           : expected + QStringLiteral("\r\n") + title;
        }
        QPlainTextEdit editor;
        ReplaceEditorText(editor, before);  // leaves the caret at 0
        QSignalSpy spy(&editor, &QPlainTextEdit::textChanged);
        EditorLineBatch batch;
        for (const QString& title : titles) batch.Add(title);
        QCOMPARE(batch.Size(), titles.size());
        batch.AppendTo(editor);
        QCOMPARE(EditorText(editor), expected);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
        QVERIFY(!editor.textCursor().hasSelection());
        // AppendTo leaves the batch empty.
        QCOMPARE(batch.Size(), 0);
        batch.AppendTo(editor);  // an empty batch changes nothing
        QCOMPARE(spy.count(), 1);
        // The next batch starts afresh.
        batch.Add(QStringLiteral("z"));
        batch.AppendTo(editor);
        QCOMPARE(EditorText(editor), expected.isEmpty() || expected.endsWith(QStringLiteral("\r\n"))
                                         ? expected + QStringLiteral("z\r\n")
                                         : expected + QStringLiteral("\r\nz"));
        // Each AppendTo is one undo step: one undo takes back "z", the next the whole first batch.
        editor.undo();
        editor.undo();
        QCOMPARE(EditorText(editor), before);
    }

    void appendsJoinTitlesLikeTheLineJoiningRule() {
        QPlainTextEdit editor;
        for (const QString& title : {QStringLiteral("a"), QString(), QStringLiteral("标题")})
            AppendEditorLine(editor, title);
        // The empty title still takes a line of its own, between the two breaks.
        QCOMPARE(EditorText(editor), QStringLiteral(u"a\r\n\r\n标题\r\n"));
    }

    // Lines put in and taken out between the lines of a list, titles with the characters the
    // document would break a line at among them; and the check that the editor holds a list.
    void linesInsertedAndRemovedInPlace() {
        // The char16_t table is read as QChars, both 16-bit units, so the title holds every
        // awkward unit, lone surrogate halves included.
        const QString awkward = QString(reinterpret_cast<const QChar*>(kAwkwardUnits), std::size(kAwkwardUnits));
        const QStringList list = {QStringLiteral("a"), awkward, QString(), QStringLiteral("标题")};
        // Adapts a QStringList to EditorHoldsTitles, which takes a count and a function from an
        // index to the title there.
        const auto holds = [&](const QPlainTextEdit& editor, const QStringList& titles) {
            return EditorHoldsTitles(editor, titles.size(), [&](qsizetype i) { return QStringView(titles[i]); });
        };
        QPlainTextEdit editor;
        ReplaceEditorText(editor, QStringLiteral("a\r\n标题\r\n"));
        QVERIFY(holds(editor, {list[0], list[3]}));
        QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);

        // Trace: the indexes are positions in the resulting list, so the awkward title lands at 1
        // and the empty one at 2, between "a" and "标题", in one change.
        InsertEditorLines(editor, {{1, list[1]}, {2, list[2]}});
        QCOMPARE(changes.size(), 1);
        QCOMPARE(EditorText(editor), list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QVERIFY(holds(editor, list));
        // Titles in another order, or one too few, must not match.
        QVERIFY(!holds(editor, {list[0], list[2], list[1], list[3]}));
        QVERIFY(!holds(editor, {list[0], list[1], list[2]}));

        // Indexes 0 and 2 of the four-title list are removed in one change, leaving the awkward
        // title and "标题".
        RemoveEditorLines(editor, {0, 2});
        QCOMPARE(changes.size(), 2);
        QVERIFY(holds(editor, {list[1], list[3]}));
        // A list ends with a line break: a last line typed after it, or a missing break, differ.
        editor.moveCursor(QTextCursor::End);
        // "x" typed after the final break makes a last line without a break, so the text matches
        // neither the list before nor one with "x" added.
        editor.insertPlainText(QStringLiteral("x"));
        QVERIFY(!holds(editor, {list[1], list[3]}));
        QVERIFY(!holds(editor, {list[1], list[3], QStringLiteral("x")}));
        // An empty editor holds the empty list.
        QVERIFY(holds(QPlainTextEdit(), {}));
    }
};

}  // namespace quenfold

// QTEST_MAIN supplies main, making the application object Qt widgets need and running every slot;
// the moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(quenfold::EditorTextTest)
#include "EditorTextTest.moc"
