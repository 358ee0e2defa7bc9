#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace quenfold::test {

// What a test saw of a message box.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool hasParent = false;
};

// Drives the modal dialogs that a call opens, one step per dialog in the order given, from a
// timer that looks at QApplication::activeModalWidget() while the dialogs' own event loops
// run. Whatever goes wrong is recorded as a problem instead of hanging the test:
// - a dialog that no step expects, or that comes after the deadline, is rejected;
// - a dialog still open `stayOpenMs` after its step acted is rejected;
// - a modal window still open when the call returns is closed;
// - a step whose dialog never came.
// Problems() returns them; a driver destroyed with problems nobody asked for fails the
// running QtTest function, so no test can leave a window open unnoticed.
class ModalDriver {
public:
    explicit ModalDriver(int deadlineMs = 60000, int stayOpenMs = 2000)
        : deadlineMs_(deadlineMs), stayOpenMs_(stayOpenMs) {}
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    ~ModalDriver() {
        if (!asked_ && !problems_.isEmpty() && !QTest::currentTestFailed()) {
            QTest::qFail(qPrintable(QStringLiteral("dialog problems: ") + problems_.join(QStringLiteral("; "))),
                         __FILE__, __LINE__);
        }
    }

    // The next dialog must be a file dialog; act on it (accept or reject it).
    ModalDriver& OnFileDialog(std::function<void(QFileDialog&)> act) {
        steps_.push_back([act = std::move(act)](QWidget& w) {
            auto* dialog = qobject_cast<QFileDialog*>(&w);
            if (dialog) act(*dialog);
            return dialog != nullptr;
        });
        return *this;
    }

    // The next dialog must be a file dialog; it is shown to `look` (when given), then `path`
    // is typed into it and it is confirmed.
    ModalDriver& ChooseFile(const QString& path, std::function<void(QFileDialog&)> look = {}) {
        return OnFileDialog([this, path, look = std::move(look)](QFileDialog& dialog) {
            if (look) look(dialog);
            Choose(dialog, path);
        });
    }

    // The next dialog must be a message box (showing `text`, when given); it is recorded in
    // boxes(), shown to `look` (when given) and answered with the button.
    ModalDriver& OnMessageBox(QMessageBox::StandardButton answer = QMessageBox::Ok, const QString& text = {},
                              std::function<void(QMessageBox&)> look = {}) {
        steps_.push_back([this, answer, text, look = std::move(look)](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box || (!text.isEmpty() && box->text() != text)) return false;
            boxes_.push_back(
                {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parent() != nullptr});
            if (look) look(*box);
            if (QAbstractButton* button = box->button(answer)) {
                button->click();
            } else {
                problems_ << QStringLiteral("message box \"%1\" without the button to answer").arg(box->text());
                box->reject();
            }
            return true;
        });
        return *this;
    }

    // Runs call while the driver answers its dialogs, then closes what it left open.
    void Run(const std::function<void()>& call) {
        QTimer timer;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] { Tick(clock); });
        timer.start(5);
        call();
        timer.stop();
        for (int left = 0; left < 10; ++left) {
            QWidget* widget = QApplication::activeModalWidget();
            if (widget == nullptr) break;
            problems_ << QStringLiteral("%1 left open").arg(Describe(*widget));
            Close(*widget);
        }
    }

    // Returns the steps that did not run, the dialogs that came unexpectedly or stayed open.
    QStringList Problems() const {
        asked_ = true;
        QStringList problems = problems_;
        if (next_ < steps_.size()) {
            problems << QStringLiteral("%1 expected dialog(s) never came").arg(steps_.size() - next_);
        }
        return problems;
    }

    // Returns whether every step ran and nothing went wrong; writes the problems to the test
    // log otherwise.
    bool Clean() const {
        const QStringList problems = Problems();
        for (const QString& problem : problems) qWarning("dialog problem: %s", qPrintable(problem));
        return problems.isEmpty();
    }

    // Returns the message boxes answered, in order.
    const std::vector<SeenBox>& boxes() const { return boxes_; }

private:
    // Types path into a file dialog's name field and confirms the dialog.
    void Choose(QFileDialog& dialog, const QString& path) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr) {
            problems_ << QStringLiteral("file dialog without its name field");
            dialog.reject();
            return;
        }
        edit->setText(path);
        static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept checks the typed name
    }

    static QString Describe(QWidget& widget) {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        return box ? QStringLiteral("QMessageBox \"%1\"").arg(box->text())
                   : QString::fromLatin1(widget.metaObject()->className());
    }

    static void Close(QWidget& widget) {
        if (auto* dialog = qobject_cast<QDialog*>(&widget)) {
            dialog->reject();
        } else {
            widget.close();
        }
    }

    void Tick(const QElapsedTimer& clock) {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget || !widget->isVisible()) return;
        if (widget == handled_) {
            // Still open after its step; give it a moment to close, then give up.
            if (clock.elapsed() - handledAt_ > stayOpenMs_) {
                problems_ << QStringLiteral("%1 stayed open").arg(Describe(*widget));
                Close(*widget);
            }
            return;
        }
        const bool late = clock.elapsed() > deadlineMs_;
        if (!late && next_ < steps_.size() && steps_[next_](*widget)) {
            ++next_;
            handled_ = widget;
            handledAt_ = clock.elapsed();
            return;
        }
        problems_ << QStringLiteral("%1 %2").arg(late ? QStringLiteral("late") : QStringLiteral("unexpected"),
                                                 Describe(*widget));
        Close(*widget);
    }

    int deadlineMs_;
    int stayOpenMs_;
    std::vector<std::function<bool(QWidget&)>> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> handled_;
    qint64 handledAt_ = 0;
    std::vector<SeenBox> boxes_;
    mutable QStringList problems_;
    mutable bool asked_ = false;
};

}  // namespace quenfold::test
