// The threshold editor: typing, pasting, stepping and leaving.
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include "similarity/Threshold.h"
#include "support/ModalDriver.h"
#include "ui/ThresholdEdit.h"

using namespace quenfold;

namespace {

// Marks a row whose Hundredths() is expected to be empty; every filled value in the tables lies
// from 100 to 9900, so -1 stands apart from all of them.
constexpr qint64 kNone = -1;  // "no value" in the tables

// Folds the optional into one qint64 so QCOMPARE can match it against the table's column: an empty
// result becomes kNone, as in the "emptied" row.
qint64 AsColumn(std::optional<std::int64_t> hundredths) { return hundredths ? *hundredths : kNone; }

// A window with the threshold editor and one other control to move the focus to.
struct Fixture {
    QWidget window;
    ThresholdEdit* edit;
    QLineEdit* other;
    // The line edit inside the ThresholdEdit, found by findChild; tests use it to select the whole
    // text, place the caret and read the selection.
    QLineEdit* text;

    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        edit = new ThresholdEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        text = edit->findChild<QLineEdit*>();
        window.show();
        window.activateWindow();
        edit->setFocus();
        // Key clicks are sent only once the window is active, so the first keys of a script reach
        // the focused editor.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Plays a script: plain characters are typed; {Home} {End} {Right} {Del} {BS} {All} {Tab}
    // {Up} {Down} stand for those keys (All selects the whole text).
    void Play(const QString& script) {
        for (qsizetype i = 0; i < script.size(); ++i) {
            if (script[i] != u'{') {
                QTest::keyClick(edit, script[i].toLatin1());
                continue;
            }
            const qsizetype close = script.indexOf(u'}', i);
            const QString key = script.mid(i + 1, close - i - 1);
            // Jumps to the closing brace so the loop's ++i resumes after it; in "{End}.5" the key
            // is "End" and typing resumes at '.'.
            i = close;
            // All and Tab are not keystrokes: All selects through the inner line edit, and Tab
            // moves the focus directly with TabFocusReason, which the editor sees as the focus
            // leaving.
            if (key == "Home")
                QTest::keyClick(edit, Qt::Key_Home);
            else if (key == "End")
                QTest::keyClick(edit, Qt::Key_End);
            else if (key == "Right")
                QTest::keyClick(edit, Qt::Key_Right);
            else if (key == "Del")
                QTest::keyClick(edit, Qt::Key_Delete);
            else if (key == "BS")
                QTest::keyClick(edit, Qt::Key_Backspace);
            else if (key == "All")
                text->selectAll();
            else if (key == "Tab")
                other->setFocus(Qt::TabFocusReason);
            else if (key == "Up")
                QTest::keyClick(edit, Qt::Key_Up);
            else if (key == "Down")
                QTest::keyClick(edit, Qt::Key_Down);
            else
                QFAIL(qPrintable("unknown key " + key));
        }
    }
};

}  // namespace

class ThresholdEditTest : public QObject {
    Q_OBJECT

private slots:
    void startsAt80();
    void typing_data();
    void typing();
    void leavingShowsShortestForm_data();
    void leavingShowsShortestForm();
    void pasting_data();
    void pasting();
    void stepping_data();
    void stepping();
    void wheelStepsOnlyWithoutModifiers();
    void upButtonSteps();
    void valueIsTheDoubleNearestTheDecimal();
    void unreadableTextKeepsValueAndReportsIt();
    void systemSeparatorIsUsed();
};

// A fresh editor, with no parent and never shown, is expected to hold 80; the horizontal mask
// drops the vertical bits so only the right alignment is checked.
void ThresholdEditTest::startsAt80() {
    ThresholdEdit edit(nullptr);
    QCOMPARE(edit.Text(), QStringLiteral("80"));
    QCOMPARE(edit.Value(), Threshold(80.0));
    QCOMPARE(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// Each row plays a script from the starting text 80 and gives the expected text and Hundredths();
// text outside the range is kept as typed while the value is held between 100 and 9900.
void ThresholdEditTest::typing_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("hundredths");
    const auto row = [](const char* name, const char* script, const char* text, qint64 h) {
        QTest::newRow(name) << QString::fromUtf8(script) << QString::fromUtf8(text) << h;
    };
    row("replaces the selection", "{All}75", "75", 7500);
    row("appends at the caret", "{End}.5", "80.5", 8050);
    row("comma enters the separator", "{All}80,5", "80.5", 8050);
    row("two decimals", "{All}80.25", "80.25", 8025);
    // The 9 would be a third decimal, so it is refused; the next row types it in the middle, with
    // the caret after "80.", and gets the same result.
    row("third decimal refused", "{All}80.259", "80.25", 8025);
    row("third decimal refused in the middle", "{All}80.25{Home}{Right}{Right}{Right}9", "80.25", 8025);
    // The minus alone is taken but the 5 after it is refused, leaving "-", which counts as the
    // lower bound 1, that is 100 hundredths.
    row("minus before digits refused", "{All}-5", "-", 100);
    row("minus in front of a number refused", "{Home}-", "80", 8000);
    row("plus sign", "{All}+5", "+5", 500);
    row("second separator refused", "{All}1.5.", "1.5", 150);
    row("lone separator refused", "{All}.", "80", 8000);
    row("letters and blanks refused", "{All}8a 0", "80", 8000);
    row("above the range counts as 99", "{All}150", "150", 9900);
    row("zero counts as 1", "{All}0", "0", 100);
    row("emptied", "{All}{BS}", "", kNone);
    row("trailing zero kept while typing", "{All}80.50", "80.50", 8050);
    // These three rows pin a limit of fifteen digits: a sixteenth is refused before or after the
    // separator, yet a digit that replaces the selected fifteen is taken.
    row("sixteenth digit refused", "{All}1111111111111111", "111111111111111", 9900);
    row("no digit after fifteen in front of the separator", "{All}111111111111111.5", "111111111111111.", 9900);
    row("sixteenth digit replacing a selection", "{All}111111111111111{All}2", "2", 200);
}

void ThresholdEditTest::typing() {
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(qint64, hundredths);
    Fixture f;
    f.Play(script);
    QCOMPARE(f.edit->Text(), text);
    QCOMPARE(AsColumn(f.edit->Hundredths()), hundredths);
}

// Expected text once the focus leaves: clamped into 1..99, with leading zeros, trailing zeros and
// a trailing separator dropped, a lone minus read as 1, and empty left empty.
void ThresholdEditTest::leavingShowsShortestForm_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("150") << "150"
                         << "99";
    QTest::newRow("0") << "0"
                       << "1";
    QTest::newRow("080") << "080"
                         << "80";
    QTest::newRow("80.50") << "80.50"
                           << "80.5";
    QTest::newRow("80.05") << "80.05"
                           << "80.05";
    QTest::newRow("lone minus") << "-"
                                << "1";
    QTest::newRow("trailing separator") << "7."
                                        << "7";
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void ThresholdEditTest::leavingShowsShortestForm() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Fixture f;
    // Emptying first makes the typed text replace 80 instead of adding to it; {Tab} then moves the
    // focus away.
    f.Play("{All}{BS}" + typed + "{Tab}");
    QCOMPARE(f.edit->Text(), shown);
}

// selectedWhole says whether the whole text ends up selected after the paste, which the rows
// expect only when no number could be read and 80 is kept.
void ThresholdEditTest::pasting_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selectedWhole");
    QTest::newRow("number") << "75"
                            << "75" << false;
    // The number is picked out of the surrounding text and rounded to two decimals: 12.345 becomes
    // 12.35.
    QTest::newRow("number among other text") << "约 12.345 %"
                                             << "12.35" << false;
    QTest::newRow("comma as separator") << "1,5"
                                        << "1.5" << false;
    QTest::newRow("negative") << "-20"
                              << "1" << false;
    QTest::newRow("above the range") << "250"
                                     << "99" << false;
    // 99.996 rounds to 100.00, above the range, so it is held at 99.
    QTest::newRow("rounds into the bound") << "99.996"
                                           << "99" << false;
    QTest::newRow("no number") << "相似度"
                               << "80" << true;
    QTest::newRow("unreadable") << "1.2.3"
                                << "80" << true;
}

void ThresholdEditTest::pasting() {
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(bool, selectedWhole);
    Fixture f;
    f.text->setCursorPosition(1);  // the caret's place does not matter
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->Text(), text);
    QCOMPARE(f.text->selectedText() == f.edit->Text(), selectedWhole);
}

// Up and Down step by 1 and keep the decimals, are held within 1..99, go from above the range to
// 99, and go from an empty editor to 1.
void ThresholdEditTest::stepping_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::newRow("up") << "{Up}"
                        << "81";
    QTest::newRow("down keeps decimals") << "{All}80.5{Down}"
                                         << "79.5";
    QTest::newRow("up at 99 stays") << "{All}99{Up}"
                                    << "99";
    QTest::newRow("down at 1 stays") << "{All}1{Down}"
                                     << "1";
    QTest::newRow("up from above the range") << "{All}150{Up}"
                                             << "99";
    QTest::newRow("up from empty") << "{All}{BS}{Up}"
                                   << "1";
    QTest::newRow("down from empty") << "{All}{BS}{Down}"
                                     << "1";
}

void ThresholdEditTest::stepping() {
    QFETCH(QString, script);
    QFETCH(QString, text);
    Fixture f;
    f.Play(script);
    QCOMPARE(f.edit->Text(), text);
    QCOMPARE(f.text->selectedText(), text);  // focused: the whole text is selected
}

void ThresholdEditTest::wheelStepsOnlyWithoutModifiers() {
    Fixture f;
    const QPointF at(5, 5);
    const auto turn = [&](int delta, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
        QWheelEvent wheel(at, f.edit->mapToGlobal(at), QPoint(), QPoint(0, delta), buttons, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.edit, &wheel);
    };
    // One notch is 120 in angleDelta: +120 takes 80 to 81 and -240, two notches, takes it to 79;
    // Ctrl held or a mouse button pressed must leave 79 unchanged.
    turn(120, Qt::NoModifier, Qt::NoButton);
    QCOMPARE(f.edit->Text(), QStringLiteral("81"));
    turn(-240, Qt::NoModifier, Qt::NoButton);
    QCOMPARE(f.edit->Text(), QStringLiteral("79"));
    turn(120, Qt::ControlModifier, Qt::NoButton);
    turn(120, Qt::NoModifier, Qt::LeftButton);
    QCOMPARE(f.edit->Text(), QStringLiteral("79"));
}

void ThresholdEditTest::upButtonSteps() {
    Fixture f;
    // A fixed size makes the click point, 4 pixels in from the right and top edges, fall on the
    // upper right part of the editor.
    f.edit->resize(50, 23);
    // The up button is the upper half at the right end.
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(f.edit->width() - 4, 4));
    QCOMPARE(f.edit->Text(), QStringLiteral("81"));
}

// 80.01 must equal both the double literal and ThresholdFromHundredths(8001); 0.07 lies below the
// range and gives 1.0, and an empty editor gives a default Threshold.
void ThresholdEditTest::valueIsTheDoubleNearestTheDecimal() {
    Fixture f;
    f.Play("{All}80.01");
    QCOMPARE(f.edit->Value(), Threshold(80.01));
    QCOMPARE(f.edit->Value(), Threshold(ThresholdFromHundredths(8001)));
    f.Play("{All}0.07");
    QCOMPARE(f.edit->Value(), Threshold(1.0));
    f.Play("{All}{BS}");
    QCOMPARE(f.edit->Value(), Threshold());
}

void ThresholdEditTest::unreadableTextKeepsValueAndReportsIt() {
    Fixture f;
    f.Play("{All}1.");
    test::ModalDriver dialogs;
    dialogs.OnMessageBox();
    dialogs.Run([&] { f.Play("{Home}{Del}"); });  // leaves a lone separator
    QCOMPARE(dialogs.Problems(), QStringList());
    const test::SeenBox seen = dialogs.boxes().at(0);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QCOMPARE(seen.text, QStringLiteral("“.”不是有效的数字."));
    QCOMPARE(f.edit->Text(), QStringLiteral("."));
    // The value stays at 100 from the last readable text "1." while the text shows ".".
    QCOMPARE(AsColumn(f.edit->Hundredths()), qint64{100});
    // The message box took the activation, so the window is made active again before the focus
    // moves; leaving then shows 1.
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.Play("{Tab}");
    QCOMPARE(f.edit->Text(), QStringLiteral("1"));
}

void ThresholdEditTest::systemSeparatorIsUsed() {
    // German uses a comma separator: a typed '.' is shown as ',' and 7,25 keeps its comma after
    // leaving.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        Fixture f;
        f.Play("{All}80.5");
        QCOMPARE(f.edit->Text(), QStringLiteral("80,5"));
        QCOMPARE(AsColumn(f.edit->Hundredths()), qint64{8050});
        f.Play("{All}7,25{Tab}");
        QCOMPARE(f.edit->Text(), QStringLiteral("7,25"));
    }
    // Restores the C locale as the default so nothing after this slot formats with German
    // separators.
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(ThresholdEditTest)
#include "ThresholdEditTest.moc"
