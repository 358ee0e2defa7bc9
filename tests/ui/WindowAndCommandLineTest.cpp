// The desktop program and quenfold-dedup keep the same titles: a list exported by the window
// and deduplicated by the command-line tool gives what the window's own pass gives.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "WindowFixture.h"
#include "files/EditorText.h"
#include "support/ModalDriver.h"

using namespace quenfold;

namespace {

// Near-duplicate Chinese and English titles: edits, case changes and swaps of earlier ones.
QStringList NearDuplicateList() {
    const QStringList bases = {
        QStringLiteral("城市地铁新线今日开通 早高峰客流平稳"), QStringLiteral("本周末气温回升 周日最高可达二十度"),
        QStringLiteral("Central bank holds rates steady"),     QStringLiteral("新能源汽车销量连续三个月增长"),
        QStringLiteral("Local team wins the cup final"),       QStringLiteral("图书馆延长开放时间至晚上十点"),
    };
    QStringList titles;
    for (int round = 0; round < 12; ++round) {
        for (int b = 0; b < bases.size(); ++b) {
            QString title = bases[b];
            const int at = (round * 7 + b * 3) % (title.size() - 1);
            switch ((round + b) % 5) {
                case 0: title[at] = QChar(u'新' + round); break;
                case 1: std::swap(title[at], title[at + 1]); break;
                case 2: title = title.toUpper(); break;
                case 3: title.remove(at, 1 + round % 3); break;
                default: title += QStringLiteral(" - 新华网"); break;
            }
            titles << title;
        }
    }
    return titles;
}

// Returns what quenfold-dedup writes for the file at the threshold; fails the test when it fails.
QByteArray Deduplicated(const QString& file, const QString& threshold) {
    QProcess tool;
    tool.start(QStringLiteral(QUENFOLD_DEDUP_PATH), {QStringLiteral("-t"), threshold, file});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) qWarning("quenfold-dedup failed");
    return tool.readAllStandardOutput();
}

}  // namespace

class WindowAndCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void sameKeptTitles_data() {
        QTest::addColumn<QString>("threshold");
        for (const char* threshold : {"29", "57", "58", "80", "80.01", "90"}) QTest::newRow(threshold) << threshold;
    }

    void sameKeptTitles() {
        QFETCH(QString, threshold);
        QTemporaryDir folder;
        const QString list = NearDuplicateList().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

        test::ShownWindow window;
        auto& left = window.Get<QPlainTextEdit>("mmo1");
        auto& right = window.Get<QPlainTextEdit>("mmo3");
        auto& edit = *window.Get("edtSimilarRatio").findChild<QLineEdit*>();

        // Export the list from the right editor, as a user who keeps lists in files does.
        ReplaceEditorText(right, list);
        const QString file = folder.filePath(QStringLiteral("list.txt"));
        test::ModalDriver exporting;
        exporting.ChooseFile(file).OnMessageBox(QMessageBox::Ok, QStringLiteral("导出成功！"));
        exporting.Run([&] { QTest::mouseClick(&window.Get<QPushButton>("Button3"), Qt::LeftButton); });
        QCOMPARE(exporting.Problems(), QStringList());

        // The window's own pass over the same list.
        ReplaceEditorText(left, list);
        edit.setText(threshold);
        test::ModalDriver pass;
        pass.OnMessageBox();
        pass.Run([&] { QTest::mouseClick(&window.Get<QPushButton>("Button1"), Qt::LeftButton); });
        QCOMPARE(pass.Problems(), QStringList());
        const QString kept = EditorText(right);
        QVERIFY(kept.count(QStringLiteral("\r\n")) < NearDuplicateList().size());

        QCOMPARE(QString::fromLocal8Bit(Deduplicated(file, threshold)), kept);
    }

    // Characters the editors' text document would take for line breaks (U+2029, U+FDD0,
    // U+FDD1) or show as one (U+2028) stay inside their titles from import to export.
    void titlesWithSeparatorCharacters() {
        QTemporaryDir folder;
        const QString list = QStringLiteral(u"甲\u2029乙丙丁\r\n甲\u2029乙丙丁\r\n\uFDD0北京\uFDD1\r\n北京\r\n"
                                            u"a\u2028bcde\r\na\u2028bcdx\r\n\uFEFF标题\r\n");
        const QString input = folder.filePath(QStringLiteral("input.txt"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list.toUtf8());
        file.close();

        test::ShownWindow window;
        test::ModalDriver importing;
        importing.ChooseFile(input);
        importing.Run([&] { QTest::mouseClick(&window.Get<QPushButton>("Button2"), Qt::LeftButton); });
        QCOMPARE(importing.Problems(), QStringList());
        QCOMPARE(EditorText(window.Get<QPlainTextEdit>("mmo1")), list);
        QCOMPARE(window.Get<QLabel>("LblSysDictCount").text(), QStringLiteral("行数:1/7"));

        test::ModalDriver pass;
        pass.OnMessageBox();
        pass.Run([&] { QTest::mouseClick(&window.Get<QPushButton>("Button1"), Qt::LeftButton); });
        QCOMPARE(pass.Problems(), QStringList());
        const QString kept =
            QStringLiteral(u"甲\u2029乙丙丁\r\n\uFDD0北京\uFDD1\r\n北京\r\na\u2028bcde\r\n\uFEFF标题\r\n");
        QCOMPARE(EditorText(window.Get<QPlainTextEdit>("mmo3")), kept);
        QCOMPARE(Deduplicated(input, QStringLiteral("80")), kept.toUtf8());

        const QString output = folder.filePath(QStringLiteral("kept.txt"));
        test::ModalDriver exporting;
        exporting.ChooseFile(output).OnMessageBox(QMessageBox::Ok, QStringLiteral("导出成功！"));
        exporting.Run([&] { QTest::mouseClick(&window.Get<QPushButton>("Button3"), Qt::LeftButton); });
        QCOMPARE(exporting.Problems(), QStringList());
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), kept.toUtf8());
    }
};

QTEST_MAIN(WindowAndCommandLineTest)
#include "WindowAndCommandLineTest.moc"
