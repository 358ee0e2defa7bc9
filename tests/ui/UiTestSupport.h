#pragma once

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace quenfold::test {

// What a modal message box showed before it was closed.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Watches for the next modal message box (only one with the given text, when one is
// given), records it and answers it with the button (default: its OK/Yes/first button).
// Polls until the box appears; the polling timer is the test's, the box's event loop runs it.
inline void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton answer = QMessageBox::Ok,
                          std::function<void()> beforeAnswer = {}, QString onlyText = {}) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, answer, beforeAnswer, onlyText,
                                                      timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || (!onlyText.isEmpty() && box->text() != onlyText)) return;
        timer->stop();
        timer->deleteLater();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        if (beforeAnswer) beforeAnswer();
        QAbstractButton* button = box->button(answer);
        if (button == nullptr) button = box->buttons().value(0);
        button->click();
    });
    timer->start();
}

// Waits for the next modal file dialog and confirms it with the path; then runs `then`
// (for example to watch for the box that follows).
inline void AcceptNextFileDialog(const QString& path, std::function<void()> then = {}) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [path, then, timer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        if (then) then();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept reads the chosen name
    });
    timer->start();
}

}  // namespace quenfold::test
