// Under a Chinese locale (set by CTest for this binary) Qt's own dialogs and box buttons
// speak Chinese: the file dialogs and message boxes of the import and the export.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "files/TitleFileOperations.h"
#include "support/ModalDriver.h"
#include "ui/StartUp.h"

using namespace quenfold;

namespace {

// Runs an operation that opens a file dialog and then a message box: the dialog gets `path`
// typed and accepted, the box its `answer` button. Returns the dialog's title and its
// labels' and buttons' texts, then the box's buttons' texts, or the dialog problems.
QStringList Shown(const std::function<void()>& operation, const QString& path, QMessageBox::StandardButton answer) {
    QStringList texts;
    test::ModalDriver dialogs;
    dialogs.ChooseFile(path, [&](QFileDialog& dialog) {
        texts << dialog.windowTitle();
        for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts << dialog.findChild<QLabel*>(QString::fromLatin1(label))->text();
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons()) texts << button->text();
    });
    dialogs.OnMessageBox(answer, {}, [&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) texts << button->text();
    });
    dialogs.Run(operation);
    const QStringList problems = dialogs.Problems();
    return problems.isEmpty() ? texts : problems;
}

}  // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QLocale::system().name(), QStringLiteral("zh_CN"));
        PrepareApplication(*qApp);
    }

    void importDialogAndBox() {
        QTemporaryDir folder;
        QPlainTextEdit editor;
        // The name is no file: "文件不存在，请重新选择！"
        const QStringList shown =
            Shown([&] { ImportTitleFile(editor); }, folder.filePath(QStringLiteral("missing.txt")), QMessageBox::Ok);
        QCOMPARE(shown,
                 QStringList({"打开", "查找范围：", "文件名称(&N)：", "文件类型：", "打开(&O)", "取消", "确定"}));
    }

    void exportDialogAndQuestion() {
        QTemporaryDir folder;
        const QString existing = folder.filePath(QStringLiteral("list.txt"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QPlainTextEdit editor;
        // "文件已存在，是否覆盖?"
        const QStringList shown = Shown([&] { ExportTitleFile(editor); }, existing, QMessageBox::No);
        QCOMPARE(shown, QStringList({"另存为", "查找范围：", "文件名称(&N)：", "文件类型：", "保存(&S)", "取消",
                                     "是(&Y)", "否(&N)"}));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
