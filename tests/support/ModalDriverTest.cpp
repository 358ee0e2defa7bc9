// The modal-dialog driver that the window and file-operation suites rely on: what it answers,
// and what it reports instead of hanging or leaving a window open.
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QtTest>

#include "support/ModalDriver.h"

using namespace quenfold;

class ModalDriverTest : public QObject {
    Q_OBJECT

private slots:
    void answersTheDialogsInOrder() {
        test::ModalDriver dialogs;
        QString chosen;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        // Rejecting the file dialog makes getOpenFileName return an empty string, which is checked
        // below.
        dialogs.OnFileDialog([&](QFileDialog& dialog) { dialog.reject(); });
        dialogs.OnMessageBox(QMessageBox::No, QStringLiteral("question"));
        dialogs.Run([&] {
            // DontUseNativeDialog keeps the dialog a QFileDialog widget, so the driver's
            // activeModalWidget lookup and cast can find it.
            chosen = QFileDialog::getOpenFileName(nullptr, {}, {}, {}, nullptr, QFileDialog::DontUseNativeDialog);
            answer = QMessageBox::question(nullptr, QStringLiteral("title"), QStringLiteral("question"));
        });
        // Problems() also marks the problems as asked for, so the driver's destructor does not
        // fail the test a second time.
        QCOMPARE(dialogs.Problems(), QStringList());
        QCOMPARE(chosen, QString());
        QCOMPARE(answer, QMessageBox::No);
        QCOMPARE(dialogs.boxes().size(), std::size_t{1});
        QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("title"));
        QCOMPARE(dialogs.boxes()[0].icon, QMessageBox::Question);
    }

    void reportsWhatWentWrong_data() {
        QTest::addColumn<bool>("expectBox");
        QTest::addColumn<bool>("showBox");
        QTest::addColumn<bool>("leaveOpen");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unexpected box") << false << true << false << QStringLiteral("unexpected QMessageBox \"text\"");
        QTest::newRow("box that never came")
            << true << false << false << QStringLiteral("1 expected dialog(s) never came");
        // The step wants the text "other text", so it declines the box. The box is then closed as
        // unexpected, and the step is also counted as never run.
        QTest::newRow("box with another text")
            << true << true << false << QStringLiteral("unexpected QMessageBox \"text\"");
        // No step exists and the modal dialog is still shown when the call returns, so Run's
        // cleanup closes it and records its class name.
        QTest::newRow("window left open") << false << false << true << QStringLiteral("QDialog left open");
    }

    void reportsWhatWentWrong() {
        QFETCH(bool, expectBox);
        QFETCH(bool, showBox);
        QFETCH(bool, leaveOpen);
        QFETCH(QString, problem);
        QDialog left;
        left.setModal(true);
        test::ModalDriver dialogs;
        if (expectBox) dialogs.OnMessageBox(QMessageBox::Ok, QStringLiteral("other text"));
        dialogs.Run([&] {
            // information() blocks in its own event loop until the driver's timer answers or
            // closes the box.
            if (showBox) QMessageBox::information(nullptr, QStringLiteral("title"), QStringLiteral("text"));
            if (leaveOpen) left.show();
        });
        // The dialog came back answered or closed: the call returned, nothing stays open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!left.isVisible());
        // contains() is used because one row can report more than one problem; the box with
        // another text also yields a step that never came.
        QVERIFY2(dialogs.Problems().contains(problem), qPrintable(dialogs.Problems().join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(ModalDriverTest)
#include "ModalDriverTest.moc"
