/*
 * The action opens the review window, made on first use and kept afterwards. PassStarted and
 * PassEnded track whether a pass runs and the last finished record, passing both to the window
 * once it exists. A Recording brackets one pass: constructing it marks the pass running, Complete
 * finishes and publishes the record, and destroying it without Complete publishes none.
 */
#include "ui/RemovalReview.h"

#include <QAction>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QWidget>

#include "ui/ErrorPresentation.h"
#include "ui/ReviewWindow.h"

namespace quenfold {

RemovalReview::RemovalReview(QWidget& mainWindow, QPlainTextEdit& rightEditor)
    : QObject(&mainWindow), mainWindow_(mainWindow), rightEditor_(rightEditor), openAction_(new QAction(this)) {
    openAction_->setObjectName(QStringLiteral("ReviewAction"));
    openAction_->setText(QStringLiteral("查看去除的标题…"));
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    openAction_->setShortcutContext(Qt::WindowShortcut);
    connect(openAction_, &QAction::triggered, this, [this] { RunHandler([this] { Open(); }); });
}

void RemovalReview::Open() {
    if (window_ == nullptr) {
        // A new window is told the current state: a running pass, or the last record, null before
        // any pass or after a failed one.
        window_ = new ReviewWindow(&mainWindow_, rightEditor_);  // owned by the main window
        connect(window_, &ReviewWindow::rightEditorChanged, this, &RemovalReview::rightEditorChanged);
        if (passRunning_) {
            window_->PassStarted();
        } else {
            window_->PassEnded(last_);
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void RemovalReview::PassStarted() {
    passRunning_ = true;
    // The previous record is dropped at once, so no stale review shows during the pass.
    last_.reset();
    if (window_ != nullptr) window_->PassStarted();
}

void RemovalReview::PassEnded(std::shared_ptr<const PassRecord> record) {
    passRunning_ = false;
    last_ = std::move(record);
    if (window_ != nullptr) window_->PassEnded(last_);
}

RemovalReview::Recording::Recording(RemovalReview& review, const TitleList& titles)
    : review_(review), record_(std::make_shared<PassRecord>(titles)) {
    review_.PassStarted();
}

RemovalReview::Recording::~Recording() {
    if (completed_) return;
    try {
        review_.PassEnded(nullptr);
    } catch (...) {
        // Emptying the review allocates next to nothing; a failure here must not end the
        // program while the pass's own failure is on its way to the error box.
    }
}

void RemovalReview::Recording::Complete() {
    record_->Finish();
    completed_ = true;
    review_.PassEnded(record_);
}

}  // namespace quenfold
