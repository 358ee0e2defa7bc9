#include "ui/KeptTitleAppender.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>

#include "files/TitleQString.h"

namespace quenfold {

KeptTitleAppender::KeptTitleAppender(QPlainTextEdit& editor, std::vector<QWidget*> throttled)
    : editor_(editor), throttled_(std::move(throttled)) {
    SetUpdatesEnabled(false);
    sinceEvents_.start();
    sinceFrame_.start();
}

KeptTitleAppender::~KeptTitleAppender() {
    try {
        waiting_.AppendTo(editor_);
    } catch (...) {
        // Only a pass that is failing already (out of memory) leaves titles waiting here;
        // its own failure is the one reported.
    }
    editor_.ensureCursorVisible();
    SetUpdatesEnabled(true);
}

void KeptTitleAppender::SetUpdatesEnabled(bool enabled) {
    // Enabling schedules a repaint of the whole widget, which the next event round does.
    for (QWidget* widget : throttled_) widget->setUpdatesEnabled(enabled);
}

void KeptTitleAppender::operator()(const Title& title) {
    if (kept_ < kTitlesOneByOne) {
        ++kept_;
        AppendEditorLine(editor_, TitleToQString(title));
        ProcessEvents();
        return;
    }
    waiting_.Add(TitleQStringView(title));
    if (sinceEvents_.elapsed() >= kEventIntervalMs) {
        waiting_.AppendTo(editor_);
        ProcessEvents();
    }
}

void KeptTitleAppender::Finish() {
    if (waiting_.Size() == 0) return;
    waiting_.AppendTo(editor_);
    ProcessEvents();
}

void KeptTitleAppender::ProcessEvents() {
    if (sinceFrame_.elapsed() < frameIntervalMs_) {
        QCoreApplication::processEvents();
        sinceEvents_.restart();
        return;
    }
    // The append leaves the caret at the end without scrolling to it; the view follows
    // the newest title once per frame.
    sinceFrame_.restart();
    editor_.ensureCursorVisible();
    SetUpdatesEnabled(true);
    QCoreApplication::processEvents();
    SetUpdatesEnabled(false);
    frameIntervalMs_ = std::clamp(sinceFrame_.elapsed() * kFrameCostFactor, kFrameIntervalMs, kLongestFrameIntervalMs);
    sinceEvents_.restart();
}

}  // namespace quenfold
