#include "ui/KeptTitleAppender.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>

#include "files/EditorText.h"

namespace quenfold {

KeptTitleAppender::KeptTitleAppender(QPlainTextEdit& editor, std::vector<QWidget*> throttled)
    : editor_(editor), throttled_(std::move(throttled)) {
    SetUpdatesEnabled(false);
    sinceFrame_.start();
}

KeptTitleAppender::~KeptTitleAppender() { SetUpdatesEnabled(true); }

void KeptTitleAppender::SetUpdatesEnabled(bool enabled) {
    // Enabling schedules a repaint of the whole widget, which the next event round does.
    for (QWidget* widget : throttled_) widget->setUpdatesEnabled(enabled);
}

void KeptTitleAppender::operator()(const Title& title) {
    AppendEditorLine(editor_, QString::fromStdU16String(title));
    const bool frameDue = sinceFrame_.elapsed() >= kFrameIntervalMs;
    if (frameDue) {
        SetUpdatesEnabled(true);
        sinceFrame_.restart();
    }
    QCoreApplication::processEvents();
    if (frameDue) SetUpdatesEnabled(false);
}

}  // namespace quenfold
