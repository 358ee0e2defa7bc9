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
#include "ui/StartUp.h"

using namespace quenfold;

namespace {

// What the modal dialogs of one operation showed: each dialog's title and its labels' and
// buttons' texts, in order.
struct Shown {
    QStringList texts;
};

// Answers the dialogs an operation opens: a file dialog gets `path` typed and accepted, a
// message box its `answer` button. Records what each showed.
void Answer(Shown& shown, const QString& path, QMessageBox::StandardButton answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&shown, path, answer, timer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            shown.texts << dialog->windowTitle();
            for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                shown.texts << dialog->findChild<QLabel*>(QString::fromLatin1(label))->text();
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                shown.texts << button->text();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QAbstractButton* button : box->buttons()) shown.texts << button->text();
            box->button(answer)->click();
            timer->deleteLater();
        }
    });
    timer->start();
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
        Shown shown;
        Answer(shown, folder.filePath(QStringLiteral("missing.txt")), QMessageBox::Ok);
        ImportTitleFile(editor);  // the name is no file: "文件不存在，请重新选择！"
        QCOMPARE(shown.texts, QStringList({"打开", "查找范围：", "文件名称(&N)：", "文件类型：", "打开(&O)", "取消", "确定"}));
    }

    void exportDialogAndQuestion() {
        QTemporaryDir folder;
        const QString existing = folder.filePath(QStringLiteral("list.txt"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QPlainTextEdit editor;
        Shown shown;
        Answer(shown, existing, QMessageBox::No);
        ExportTitleFile(editor);  // "文件已存在，是否覆盖?"
        QCOMPARE(shown.texts, QStringList({"另存为", "查找范围：", "文件名称(&N)：", "文件类型：", "保存(&S)", "取消", "是(&Y)", "否(&N)"}));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
