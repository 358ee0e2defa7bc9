/*
 * Builds the default error box from a failure: the title comes from the program's file name and
 * the text from the exception, with a full stop added where needed.
 */
#include "ui/ErrorPresentation.h"

#include <new>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace quenfold {

QString ApplicationTitle(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    // Example: "/opt/app/MyTool.x86.bin" is cut to "MyTool", then becomes "Mytool"; the first
    // character keeps its case.
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ErrorBoxText(const QString& message) {
    // Code order decides: "Disk full" gains ".", while "Done!" and "Done." stay as they are.
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

QString FailureMessage(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return QStringLiteral("内存不足");
    return QString::fromUtf8(failure.what());
}

void ShowDefaultError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                    ErrorBoxText(message), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace quenfold
