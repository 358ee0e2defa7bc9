#include "files/TitleFileOperations.h"

#include <exception>
#include <new>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>

#include "files/EditorText.h"
#include "files/TitleFileError.h"
#include "files/TitleFileReader.h"
#include "files/TitleFileWriter.h"
#include "files/TxtExtension.h"

namespace quenfold {

namespace {

const QString kBoxTitle = QStringLiteral("提示");

// A filter entry of a file dialog: the text shown and the names it lists.
struct NameFilter {
    QString description;
    QString pattern;
};

// Returns the filter in Qt's form. Qt takes the patterns from the last parentheses and,
// with the details hidden, shows what stands before them, trimmed: the description exactly.
QString QtNameFilter(const NameFilter& filter) { return filter.description + u'(' + filter.pattern + u')'; }

// A file dialog as both operations use it: no owner, title, folder or file name of its
// own, the first filter selected, and no checks or default suffix: the operations decide.
// Qt's own dialog is used everywhere, so the filter texts read as given on every desktop.
void SetUpFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode, const NameFilter (&filters)[2]) {
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                      QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters({QtNameFilter(filters[0]), QtNameFilter(filters[1])});
    dialog.selectNameFilter(QtNameFilter(filters[0]));
    dialog.setSizeGripEnabled(true);
}

// Returns the chosen file's full path, or nothing when the user cancels.
QString ChooseFile(QFileDialog::AcceptMode mode, const NameFilter (&filters)[2]) {
    QFileDialog dialog;
    SetUpFileDialog(dialog, mode, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void ShowInformation(const QString& text) {
    QMessageBox box(QMessageBox::Information, kBoxTitle, text, QMessageBox::Ok);
    box.exec();
}

bool AskYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, kBoxTitle, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool IsExistingFile(const QString& path) { return QFileInfo(path).isFile(); }

// "所有文件" lists every file: "*" is what "*.*" means on Windows, where every name
// matches it; on Linux "*.*" would hide names without a dot.
const NameFilter kImportFilters[2] = {{QStringLiteral("文本文档(*.txt)"), QStringLiteral("*.txt")},
                                      {QStringLiteral("所有文件 "), QStringLiteral("*")}};
const NameFilter kExportFilters[2] = {{QStringLiteral("文本文档 (*.txt)"), QStringLiteral("*.txt")},
                                      {QStringLiteral("所有文件(*.*) "), QStringLiteral("*")}};

}  // namespace

void ImportTitleFile(QPlainTextEdit& editor) {
    const QString path = ChooseFile(QFileDialog::AcceptOpen, kImportFilters);
    if (path.isEmpty()) return;
    if (!IsExistingFile(path)) {
        ShowInformation(QStringLiteral("文件不存在，请重新选择！"));
        return;
    }
    // Read whole before the editor is touched: a failure leaves it as it was.
    QString text;
    try {
        text = ReadTitleFileText(path, std::nullopt, kEditorLineLimit);
    } catch (const TitleLineTooLong& tooLong) {
        ShowInformation(QStringLiteral("文件“%1”的第 %2 行有 %3 个字符，超过编辑框每行 %4 个字符的上限，未导入。")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(tooLong.line)
                            .arg(tooLong.length)
                            .arg(kEditorLineLimit));
        return;
    }
    ReplaceEditorText(editor, text);
}

namespace {

// Writes a text the user chose a file for: asks before replacing an existing file, creates
// missing folders, writes, and reports success or the failure in a box.
void ExportText(const NameFilter (&filters)[2], const std::function<QString(const QString&)>& finalName,
                const std::function<void(const QString&)>& write) {
    QString failure;
    try {
        const QString chosen = ChooseFile(QFileDialog::AcceptSave, filters);
        if (chosen.isEmpty()) return;
        const QString path = finalName(chosen);
        if (IsExistingFile(path) && !AskYesNo(QStringLiteral("文件已存在，是否覆盖?"))) return;
        // A folder that cannot be made shows up as the failure to write the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        write(path);
        ShowInformation(QStringLiteral("导出成功！"));
        return;
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    ShowInformation(QStringLiteral("导出失败！错误信息：") + failure +
                    QStringLiteral("\r\n\r\n请重试该功能，如果仍然出现该问题，请联系我们协助解决！"));
}

}  // namespace

void ExportTitleFile(QPlainTextEdit& editor) {
    ExportText(kExportFilters, WithTxtExtension,
               [&editor](const QString& path) { WriteTitleFile(path, EditorText(editor)); });
}

void ExportReportFile(const QString& filterDescription, const QString& extension, const TitleEncoding& encoding,
                      const std::function<std::u16string()>& makeText) {
    const QString suffix = u'.' + extension;
    const NameFilter filters[2] = {{filterDescription, QStringLiteral("*") + suffix},
                                   {QStringLiteral("所有文件(*.*) "), QStringLiteral("*")}};
    ExportText(
        filters,
        [&suffix](const QString& chosen) {
            return chosen.endsWith(suffix, Qt::CaseInsensitive) ? chosen : chosen + suffix;
        },
        [&](const QString& path) {
            const std::u16string text = makeText();
            WriteTitleFile(path, QStringView(text.data(), static_cast<qsizetype>(text.size())), encoding);
        });
}

}  // namespace quenfold
