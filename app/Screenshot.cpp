// Takes the README's picture: the real main window with a sample list after a removal pass,
// grabbed from the display it runs on (an X server such as Xvfb).
// Usage: quenfold_screenshot <titles.txt (UTF-8)> <out.png>
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>

#include "files/EditorText.h"
#include "ui/Main.h"
#include "ui/StartUp.h"
#include "ui/ThresholdEdit.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quenfold_screenshot <titles.txt> <out.png>\n");
        return 2;
    }
    QFile titles(QString::fromLocal8Bit(argv[1]));
    if (!titles.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(titles.readAll());
    const QString output = QString::fromLocal8Bit(argv[2]);

    quenfold::PrepareApplication(application);
    quenfold::TMainFrm window;
    window.move(0, 0);
    window.show();
    auto& left = *window.findChild<QPlainTextEdit*>(QStringLiteral("mmo1"));
    quenfold::ReplaceEditorText(left, text);

    int exitCode = 1;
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
