// Takes the README's picture: the real main window with a sample list after a removal pass,
// grabbed from the display it runs on (an X server such as Xvfb).
// Usage: quenfold_screenshot <titles.txt (UTF-8)> <out.png>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>

#include "app/ScreenshotWindow.h"
#include "ui/Main.h"
#include "ui/ThresholdEdit.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    int exitCode = 1;
    quenfold::ScreenshotWindow opened =
        quenfold::OpenScreenshotWindow(application, argc, argv, "quenfold_screenshot", exitCode);
    if (!opened.window) return exitCode;
    quenfold::TMainFrm& window = *opened.window;
    const QString& output = opened.output;

    // Answers the completion box, then grabs the window once it has repainted.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        answer.stop();
        box->accept();
        QTimer::singleShot(500, [&] {
            auto& right = *window.findChild<QPlainTextEdit*>(QStringLiteral("mmo3"));
            right.moveCursor(QTextCursor::Start);
            QTimer::singleShot(300, [&] {
                const QPixmap picture = window.screen()->grabWindow(window.winId());
                exitCode = picture.save(output) ? 0 : 1;
                QApplication::quit();
            });
        });
    });
    QTimer::singleShot(500, [&] {
        answer.start(20);
        window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    application.exec();
    return exitCode;
}
