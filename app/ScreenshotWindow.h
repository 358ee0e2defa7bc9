#pragma once

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QString>

#include "files/EditorText.h"
#include "ui/Main.h"
#include "ui/StartUp.h"

namespace quenfold {

// What a screenshot helper starts from: the main window shown at the screen's corner with
// the list in its left editor, and the path of the picture to save.
struct ScreenshotWindow {
    std::unique_ptr<TMainFrm> window;
    QString output;
};

// Reads the arguments <titles.txt (UTF-8)> <out.png> of the helper `program` and opens the
// main window with those titles. Returns no window, after saying why on standard error and
// setting `exitCode`, when the arguments are wrong (2) or the list cannot be read (1).
inline ScreenshotWindow OpenScreenshotWindow(QApplication& application, int argc, char* argv[], const char* program,
                                             int& exitCode) {
    ScreenshotWindow opened;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <titles.txt> <out.png>\n", program);
        exitCode = 2;
        return opened;
    }
    QFile titles(QString::fromLocal8Bit(argv[1]));
    if (!titles.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        exitCode = 1;
        return opened;
    }
    const QString text = QString::fromUtf8(titles.readAll());
    opened.output = QString::fromLocal8Bit(argv[2]);

    PrepareApplication(application);
    opened.window = std::make_unique<TMainFrm>();
    opened.window->move(0, 0);
    opened.window->show();
    ReplaceEditorText(*opened.window->findChild<QPlainTextEdit*>(QStringLiteral("mmo1")), text);
    return opened;
}

}  // namespace quenfold
