#pragma once

#include <memory>

#include <QObject>

#include "similarity/DropNearDuplicates.h"
#include "ui/PassRecord.h"

class QAction;
class QPlainTextEdit;
class QWidget;

namespace quenfold {

class ReviewWindow;

// The main window's link to the review of its removal pass: records each pass, keeps the
// record of the last one and opens the review window on demand (created the first time,
// then kept, so restores survive closing it).
class RemovalReview : public QObject {
    Q_OBJECT

public:
    // Restores go into rightEditor.
    RemovalReview(QWidget& mainWindow, QPlainTextEdit& rightEditor);

    // Returns the action that opens the review ("查看去除的标题…", Ctrl+R).
    QAction* OpenAction() const { return openAction_; }
    // Opens the review window, or brings it to the front.
    void Open();
    // Returns the review window, or null before it was first opened.
    ReviewWindow* Window() const { return window_; }

    // Records one run of the pass while it lives. Hand Observer() to the pass; call
    // Complete() once the pass has ended normally, which shows its record. Destroyed without
    // Complete() (the pass failed), it leaves no review.
    class Recording {
    public:
        Recording(RemovalReview& review, const TitleList& titles);
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;

        RemovalObserver Observer() { return record_->Observer(); }
        void Complete();

    private:
        RemovalReview& review_;
        std::shared_ptr<PassRecord> record_;
        bool completed_ = false;
    };

    // Returns the recording of a pass over the titles; the review knows a pass runs.
    Recording Record(const TitleList& titles) { return Recording(*this, titles); }

signals:
    // A restore or an undo changed the right editor and moved its caret.
    void rightEditorChanged();

private:
    void PassStarted();
    void PassEnded(std::shared_ptr<const PassRecord> record);

    QWidget& mainWindow_;
    QPlainTextEdit& rightEditor_;
    QAction* openAction_;
    ReviewWindow* window_ = nullptr;
    std::shared_ptr<const PassRecord> last_;
    bool passRunning_ = false;
};

}  // namespace quenfold
