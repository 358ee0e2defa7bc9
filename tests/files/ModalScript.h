#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace quenfold {

// What a test saw of a message box.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool hasParent = false;
};

// Drives the modal dialogs that a call opens, one step per dialog in order, from a timer
// that looks at QApplication::activeModalWidget(). A dialog that no step expects, or one
// still open after a step or after ten seconds, is rejected and recorded as an error, so a
// faulty operation fails the test instead of hanging it.
class ModalScript {
public:
    // The next dialog must be a file dialog; act on it (accept or reject it).
    void OnFileDialog(std::function<void(QFileDialog&)> act) {
        steps_.push_back([act = std::move(act)](QWidget& w) {
            auto* dialog = qobject_cast<QFileDialog*>(&w);
            if (dialog) act(*dialog);
            return dialog != nullptr;
        });
    }

    // The next dialog must be a message box; it is recorded in boxes() and answered.
    void OnMessageBox(QMessageBox::StandardButton answer) {
        steps_.push_back([this, answer](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box) return false;
            boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parent() != nullptr});
            if (QAbstractButton* button = box->button(answer)) {
                button->click();
            } else {
                errors_ << QStringLiteral("message box without the button to answer");
                box->reject();
            }
            return true;
        });
    }

    // Runs call while the script answers its dialogs.
    void Run(const std::function<void()>& call) {
        QTimer timer;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] { Tick(clock); });
        timer.start(10);
        call();
        timer.stop();
    }

    // Returns the steps that did not run and the dialogs that came unexpectedly.
    QStringList Problems() const {
        QStringList problems = errors_;
        if (next_ < steps_.size()) problems << QStringLiteral("%1 expected dialog(s) never came").arg(steps_.size() - next_);
        return problems;
    }

    // Returns the message boxes seen, in order.
    const std::vector<BoxSeen>& boxes() const { return boxes_; }

    // Types path into a file dialog's name field and confirms the dialog.
    static void Choose(QFileDialog& dialog, const QString& path) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit) edit->setText(path);
        static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept checks the typed name
    }

private:
    void Tick(const QElapsedTimer& clock) {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget || !widget->isVisible()) return;
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (widget == handled_) {
            // Still open after its step; give it a moment to close, then give up.
            if (clock.elapsed() - handledAt_ > 2000 && dialog) {
                errors_ << QStringLiteral("%1 stayed open").arg(widget->metaObject()->className());
                dialog->reject();
            }
            return;
        }
        const bool timedOut = clock.elapsed() > 10000;
        if (!timedOut && next_ < steps_.size() && steps_[next_](*widget)) {
            ++next_;
            handled_ = widget;
            handledAt_ = clock.elapsed();
            return;
        }
        errors_ << QStringLiteral("unexpected %1: %2")
                       .arg(widget->metaObject()->className(),
                            qobject_cast<QMessageBox*>(widget) ? qobject_cast<QMessageBox*>(widget)->text() : QString());
        if (dialog) dialog->reject();
    }

    std::vector<std::function<bool(QWidget&)>> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> handled_;
    qint64 handledAt_ = 0;
    std::vector<BoxSeen> boxes_;
    QStringList errors_;
};

}  // namespace quenfold
