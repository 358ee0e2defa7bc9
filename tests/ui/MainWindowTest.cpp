// The main window: start state, layout and resizing, splitter, tab order, line labels.
#include <QClipboard>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "WindowFixture.h"
#include "files/EditorText.h"
#include "support/ModalDriver.h"
#include "ui/Main.h"
#include "ui/SongFont.h"
#include "ui/ThresholdEdit.h"

using namespace quenfold;

namespace {

// Adds only a lookup of a named label's current text to the shown window the fixture builds, so
// each check can read a line label by its object name.
struct Window : test::ShownWindow {
    QString Label(const char* name) { return Get<QLabel>(name).text(); }
};

// The name of the control that has the focus (the threshold editor for its inner line).
QString FocusName() {
    // Starts from the focused widget itself and climbs until a widget has an object name, so the
    // threshold editor's unnamed inner line still reports as "edtSimilarRatio"; with no focus at
    // all the result is an empty string.
    QWidget* focus = QApplication::focusWidget();
    while (focus != nullptr && focus->objectName().isEmpty()) focus = focus->parentWidget();
    return focus == nullptr ? QString() : focus->objectName();
}

// Puts the caret of an editor at the start of a line (from 0) with a left click.
void ClickLine(QPlainTextEdit& editor, int line) {
    // findBlockByNumber counts blocks from 0, and a cursor made from a block stands at that
    // block's first character.
    QTextCursor cursor(editor.document()->findBlockByNumber(line));
    // Aims one pixel right of the centre of the caret rectangle at the line start, so the click
    // lands on that line's first character rather than on the line above or below.
    const QPoint at = editor.cursorRect(cursor).center() + QPoint(1, 0);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Looked up once for the whole run; an empty result means no Song-style CJK face was found,
    // which fonts() reports as its failure message.
    void initTestCase() { family_ = MapSongFontFamilies(); }
    void startState();
    void layout_data();
    void layout();
    void resizingChangesOnlyTheRightPane();
    void fonts();
    void buttonsAreNotDefaultAndHaveNoAccelerator();
    void tabOrder();
    void splitterDrag();
    void editorsAreUnwrappedPlainText();
    void copyAndPasteKeepTitles();
    void pasteRefusesLinesTooLongForTheEditor();
    void labelsRefreshOnChangeClickAndKeyRelease();
    void clearButtonsActOnTheirOwnEditor();

private:
    // The installed face that "宋体" is expected to resolve to, compared case-insensitively with the
    // glyph runs in fonts().
    QString family_;
};

void MainWindowTest::startState() {
    Window w;
    QCOMPARE(w.frame.windowTitle(), QStringLiteral("Quenfold"));
    // 903 is the two 450-pixel panes plus the 3-pixel splitter, and 569 is the 532-pixel panes
    // plus the 37-pixel bottom bar.
    QCOMPARE(w.frame.size(), QSize(903, 569));
    QVERIFY(w.Get<QPlainTextEdit>("mmo1").document()->isEmpty());
    QVERIFY(w.Get<QPlainTextEdit>("mmo3").document()->isEmpty());
    QCOMPARE(w.Label("LblSysDictCount"), QString());  // focus alone refreshes nothing
    QCOMPARE(w.Label("LblAddDictCount"), QString());
    QCOMPARE(w.Get<ThresholdEdit>("edtSimilarRatio").Text(), QStringLiteral("80"));
    QCOMPARE(FocusName(), QStringLiteral("mmo1"));
}

void MainWindowTest::layout_data() {
    QTest::addColumn<QString>("name");
    // Rows with a negative width are compared by top-left corner only, through the branch in
    // layout().
    QTest::addColumn<QRect>("geometry");  // width -1: sizes itself, only the place counts
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, QRect geometry, const char* text = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << geometry << QString::fromUtf8(text);
    };
    // The left pane and the right pane (Panel2) each hold a 32-pixel header panel above a 450 by
    // 500 editor, so 32 + 500 = 532.
    row("Panel1", {0, 0, 450, 532});
    row("Panel5", {0, 0, 450, 32});
    row("lbl1", {13, 8, 96, 16}, "待处理的标题");
    row("LblSysDictCount", {123, 8, -1, -1});
    row("mmo1", {0, 32, 450, 500});
    // The splitter fills the 3 pixels between the panes, so the right pane starts at 450 + 3 =
    // 453.
    row("Splitter1", {450, 0, 3, 532});
    row("Panel2", {453, 0, 450, 532});
    row("Panel4", {0, 0, 450, 32});
    row("Label2", {16, 8, 112, 16}, "处理后的新标题");
    row("LblAddDictCount", {141, 8, -1, -1});
    row("mmo3", {0, 32, 450, 500});
    // The bottom bar starts where the panes end (532) and spans the full 903-pixel width; the rows
    // after it are placed relative to this bar.
    row("Panel3", {0, 532, 903, 37});
    row("Button2", {26, 6, 75, 25}, "导入");
    row("Button4", {123, 6, 75, 25}, "清空");
    row("Button1", {355, 6, 110, 25}, "去除相似度>=");
    row("edtSimilarRatio", {470, 7, 50, 23});
    row("lblDeleteSimilar", {525, 11, 53, 15}, "%的标题");
    row("Button3", {709, 6, 75, 25}, "导出");
    row("Button5", {803, 6, 75, 25}, "清空");
}

void MainWindowTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Window w;
    const QWidget& control = w.Get(qPrintable(name));
    // The count labels size themselves to their text, so only their position is fixed.
    if (geometry.width() < 0)
        QCOMPARE(control.pos(), geometry.topLeft());
    else
        QCOMPARE(control.geometry(), geometry);
    // The text is checked only for labels and push buttons; the other controls' rows leave it
    // empty, and an empty text is also expected from a label or button listed without one.
    if (auto* label = qobject_cast<const QLabel*>(&control)) QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<const QPushButton*>(&control)) QCOMPARE(button->text(), text);
}

void MainWindowTest::resizingChangesOnlyTheRightPane() {
    Window w;
    // The window grows by 300 in width and 131 in height; processEvents lets the resize reach the
    // child layouts before the geometries are read.
    w.frame.resize(1203, 700);
    QCoreApplication::processEvents();
    // The left pane keeps its 450 width and takes only the new height, 700 - 37 = 663.
    QCOMPARE(w.Get("Panel1").geometry(), QRect(0, 0, 450, 663));
    // The right pane takes all the extra width: 1203 - 453 = 750.
    QCOMPARE(w.Get("Panel2").geometry(), QRect(453, 0, 750, 663));
    QCOMPARE(w.Get("mmo3").geometry(), QRect(0, 32, 750, 631));
    QCOMPARE(w.Get("Panel3").geometry(), QRect(0, 663, 1203, 37));
    // The bottom-bar buttons keep their left-anchored places instead of spreading out with the
    // wider bar.
    QCOMPARE(w.Get("Button5").geometry(), QRect(803, 6, 75, 25));

    // Narrower than the left pane: everything keeps its place and is cut off.
    w.frame.resize(400, 200);
    QCoreApplication::processEvents();
    // The frame accepts a size below what its children need instead of enforcing a minimum.
    QCOMPARE(w.frame.size(), QSize(400, 200));
    QCOMPARE(w.Get("Panel1").geometry(), QRect(0, 0, 450, 163));
    // At 400 wide the window ends before the right pane's 453 start, so that pane has no width
    // left.
    QCOMPARE(w.Get("Panel2").width(), 0);
    QCOMPARE(w.Get("Panel3").geometry(), QRect(0, 163, 400, 37));
    // This button at x = 709 now lies outside the 400-pixel bar and is simply clipped.
    QCOMPARE(w.Get("Button3").geometry(), QRect(709, 6, 75, 25));
}

void MainWindowTest::fonts() {
    Window w;
    const auto pixels = [&](const char* name) { return w.Get(name).font().pixelSize(); };
    QCOMPARE(w.frame.font().family(), QStringLiteral("宋体"));
    QCOMPARE(pixels("Button1"), 16);
    QCOMPARE(pixels("lbl1"), 16);
    QCOMPARE(pixels("mmo1"), 13);
    QCOMPARE(pixels("mmo3"), 13);
    QCOMPARE(pixels("LblSysDictCount"), 15);
    QCOMPARE(pixels("edtSimilarRatio"), 15);
    QCOMPARE(pixels("lblDeleteSimilar"), 15);
    QCOMPARE(w.Get("LblAddDictCount").palette().color(QPalette::WindowText), QColor(Qt::red));
    // "宋体" resolves to the installed Song-style face, so Chinese is drawn, not boxes.
    QVERIFY2(!family_.isEmpty(), "no CJK font installed");
    // QFontInfo reports the face actually matched, not the requested family name.
    QCOMPARE(QFontInfo(w.Get("mmo1").font()).family(), family_);
    // Emoji come from the colour emoji face, not a monochrome one or none (empty boxes).
    QTextLayout layout(QStringLiteral(u"新闻😀🎉👍"), w.Get("mmo1").font());
    // One line holding the whole string is enough to make Qt pick a font for each glyph, including
    // fallbacks.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // Each glyph run names the raw font it was drawn with; sorting makes the comparison
    // independent of run order.
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName().toLower();
    faces.sort();
    // Exactly two faces are expected: the CJK text must not produce a run in a third face, and the
    // emoji must not fall back to something other than the colour emoji face.
    QCOMPARE(faces, QStringList({family_.toLower(), QStringLiteral("noto color emoji")}));
}

void MainWindowTest::buttonsAreNotDefaultAndHaveNoAccelerator() {
    Window w;
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
        const auto& button = w.Get<QPushButton>(name);
        // A default or auto-default button would be triggered by Return inside the window; both
        // flags must be off for every button.
        QVERIFY(!button.isDefault() && !button.autoDefault());
        // An ampersand would mark an accelerator letter in the button text.
        QVERIFY(!button.text().contains(u'&'));
    }
}

void MainWindowTest::tabOrder() {
    Window w;
    QStringList visited;
    // Starts from mmo1, which holds the focus at start, so eight Tab presses cover all seven stops
    // and come back to it.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FocusName();
    }
    QCOMPARE(visited,
             QStringList({"mmo3", "Button1", "Button2", "Button3", "Button4", "Button5", "edtSimilarRatio", "mmo1"}));
}

void MainWindowTest::splitterDrag() {
    Window w;
    QWidget& splitter = w.Get("Splitter1");
    QWidget& left = w.Get("Panel1");
    // Presses one pixel into the 3-pixel splitter, moves by dx, optionally cancels with Escape,
    // then releases; it returns the left pane's width read mid-drag.
    const auto drag = [&](int dx, bool cancel = false) {
        QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(1, 100));
        QTest::mouseMove(&splitter, QPoint(1 + dx, 100));
        // Read between the move and the release, to show that the pane has not followed the mouse
        // yet.
        const int whileDragging = left.width();
        // Escape is sent before the release, so the release that follows must not apply the drag.
        if (cancel) QTest::keyClick(&splitter, Qt::Key_Escape);
        QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(1 + dx, 100));
        return whileDragging;
    };
    // Dragging 100 pixels left from 450 leaves 350 after release, and the right pane then starts
    // at 353 and grows to 903 - 353 = 550.
    QCOMPARE(drag(-100), 450);  // the width changes only on release
    QCOMPARE(left.width(), 350);
    QCOMPARE(w.Get("Panel2").geometry(), QRect(353, 0, 550, 532));
    // A cancelled 50-pixel drag leaves the previous 350 in place.
    drag(-50, true);
    QCOMPARE(left.width(), 350);
    drag(1000);
    // A drag far past the right edge is clamped so the right pane keeps 30 pixels: 903 - 3 - 30 =
    // 870.
    QCOMPARE(left.width(), 903 - 3 - 30);
    // From 870, moving left by 840 would leave exactly 30.
    drag(-(870 - 30));
    QCOMPARE(left.width(), 0);  // 30 pixels or less snaps the pane shut
    // The splitter itself moves to the left edge when the pane collapses.
    QCOMPARE(w.Get("Splitter1").x(), 0);
}

void MainWindowTest::editorsAreUnwrappedPlainText() {
    Window w;
    for (const char* name : {"mmo1", "mmo3"}) {
        const auto& editor = w.Get<QPlainTextEdit>(name);
        QCOMPARE(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(editor.tabChangesFocus());
        QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    // Rich text arrives as its plain text.
    auto& left = w.Get<QPlainTextEdit>("mmo1");
    // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
    auto* rich = new QMimeData;  // the clipboard takes it over
    rich->setHtml(QStringLiteral("<b>粗体</b> 标题"));
    rich->setText(QStringLiteral("粗体 标题"));
    QGuiApplication::clipboard()->setMimeData(rich, QClipboard::Clipboard);
    // Both HTML and plain text are offered; the plain-text editor inserts only the text form, so
    // the bold markup is lost.
    left.paste();
    QCOMPARE(left.toPlainText(), QStringLiteral("粗体 标题"));
}

void MainWindowTest::copyAndPasteKeepTitles() {
    // The editors' text document would end lines at U+2029, show one at U+2028 and copy
    // U+00A0 as a space; a title keeps them all.
    Window w;
    auto& left = w.Get<QPlainTextEdit>("mmo1");
    // The clipboard text mixes a CR LF break with U+2029, U+2028 and U+00A0, which the editor's
    // document would otherwise treat as breaks or spaces.
    QGuiApplication::clipboard()->setText(QStringLiteral(u"甲\u2029乙\r\n\u00a0x\u2028y"));
    QTest::keyClick(&left, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(EditorText(left), QStringLiteral(u"甲\u2029乙\r\n\u00a0x\u2028y"));
    // Only the CR LF counts as a line break, so the label reads two lines with the caret on the
    // second.
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:2/2"));
    QTest::keyClick(&left, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&left, Qt::Key_C, Qt::ControlModifier);
    // Copying gives the CR LF back as a lone LF, while the three special characters come through
    // unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(u"甲\u2029乙\n\u00a0x\u2028y"));
    auto& right = w.Get<QPlainTextEdit>("mmo3");
    right.paste();
    // Pasting that copy into the other editor yields the same text as the left one, CR LF
    // included.
    QCOMPARE(EditorText(right), EditorText(left));
}

void MainWindowTest::pasteRefusesLinesTooLongForTheEditor() {
    Window w;
    auto& left = w.Get<QPlainTextEdit>("mmo1");
    ReplaceEditorText(left, QStringLiteral("ab\r\nkeep"));
    // A cursor built from block 1 stands at its start, so "keep" lies entirely after it.
    QTextCursor caret(left.document()->findBlockByNumber(1));  // before "keep"
    left.setTextCursor(caret);
    // Its last line, joined to the four units after the caret, is one unit over the limit.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\n") + QString(kEditorLineLimit - 3, u'y'));
    test::ModalDriver dialogs;
    dialogs.OnMessageBox();
    dialogs.Run([&] { QTest::keyClick(&left, Qt::Key_V, Qt::ControlModifier); });
    // No unexpected dialog appeared and none expected was missing; boxes() then holds the one
    // message box seen.
    QCOMPARE(dialogs.Problems(), QStringList());
    const test::SeenBox seen = dialogs.boxes().at(0);
    QCOMPARE(seen.title, QStringLiteral("提示"));
    QCOMPARE(seen.text, QStringLiteral("粘贴后会有一行 1000001 个字符，超过编辑框每行 1000000 个字符的上限，未粘贴。"));
    // The refused paste leaves the editor unchanged, CR LF included.
    QCOMPARE(EditorText(left), QStringLiteral("ab\r\nkeep"));
    // Before "eep" the line is at the limit, and the paste goes in.
    caret.movePosition(QTextCursor::NextCharacter);
    left.setTextCursor(caret);
    left.paste();
    QCOMPARE(left.document()->blockCount(), 3);
    // After the paste, block 1 is "k" joined to "x" and block 2 is the run of y's followed by
    // "eep", exactly kEditorLineLimit units; length() counts the block separator, hence the - 1.
    QCOMPARE(left.document()->findBlockByNumber(2).length() - 1, kEditorLineLimit);
}

void MainWindowTest::labelsRefreshOnChangeClickAndKeyRelease() {
    Window w;
    auto& left = w.Get<QPlainTextEdit>("mmo1");
    QTest::keyClicks(&left, "a");
    // The label shows the caret's line counted from 1, then the line count.
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:1/1"));
    QTest::keyClick(&left, Qt::Key_Return);
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:2/2"));
    for (const char* line : {"b", "c"}) {
        QTest::keyClicks(&left, line);
        QTest::keyClick(&left, Qt::Key_Return);
    }
    // After three Returns the caret stands on the empty fourth line, and both numbers read 4.
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:4/4"));

    ClickLine(left, 1);
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:2/3"));

    // A held key changes the label only when it is released.
    QTest::keyPress(&left, Qt::Key_Down);
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:2/3"));
    QTest::keyRelease(&left, Qt::Key_Down);
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:3/3"));

    // The release of the Tab that moved the focus refreshes the editor it moved into.
    QCOMPARE(w.Label("LblAddDictCount"), QString());
    // The Tab press alone moves the focus, because tabChangesFocus is set; the release is then
    // sent to the widget that holds the focus now.
    QTest::keyPress(&left, Qt::Key_Tab);
    QCOMPARE(FocusName(), QStringLiteral("mmo3"));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab);
    // The right editor is empty, so its label reads one line with the caret on it.
    QCOMPARE(w.Label("LblAddDictCount"), QStringLiteral("行数:1/1"));
}

void MainWindowTest::clearButtonsActOnTheirOwnEditor() {
    Window w;
    auto& left = w.Get<QPlainTextEdit>("mmo1");
    auto& right = w.Get<QPlainTextEdit>("mmo3");
    // Button4 clears the left editor even when it is already empty and still refreshes its label
    // to 1/1, while the right label stays blank.
    w.Get<QPushButton>("Button4").click();  // on an empty editor
    QCOMPARE(w.Label("LblSysDictCount"), QStringLiteral("行数:1/1"));
    QCOMPARE(w.Label("LblAddDictCount"), QString());
    left.setPlainText(QStringLiteral("a\nb"));
    right.setPlainText(QStringLiteral("c\nd\ne"));
    right.moveCursor(QTextCursor::End);
    w.Get<QPushButton>("Button5").click();
    QVERIFY(right.document()->isEmpty());
    // Clearing also puts the caret back at position 0, and the left editor's text is not touched.
    QCOMPARE(right.textCursor().position(), 0);
    QCOMPARE(w.Label("LblAddDictCount"), QStringLiteral("行数:1/1"));
    QCOMPARE(left.toPlainText(), QStringLiteral("a\nb"));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
