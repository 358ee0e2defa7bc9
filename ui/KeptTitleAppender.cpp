#include "ui/KeptTitleAppender.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>

#include "files/EditorText.h"
#include "files/TitleQString.h"

namespace quenfold {

KeptTitleAppender::KeptTitleAppender(QPlainTextEdit& editor, std::vector<QWidget*> throttled)
    : editor_(editor), throttled_(std::move(throttled)) {
    SetUpdatesEnabled(false);
    sinceFrame_.start();
}

KeptTitleAppender::~KeptTitleAppender() {
    editor_.ensureCursorVisible();
    SetUpdatesEnabled(true);
}

void KeptTitleAppender::SetUpdatesEnabled(bool enabled) {
    // Enabling schedules a repaint of the whole widget, which the next event round does.
    for (QWidget* widget : throttled_) widget->setUpdatesEnabled(enabled);
}

void KeptTitleAppender::operator()(const Title& title) {
    AppendEditorLine(editor_, TitleToQString(title));
    const bool frameDue = sinceFrame_.elapsed() >= kFrameIntervalMs;
    if (frameDue) {
        // The append leaves the caret at the end without scrolling to it; the view
        // follows the newest title once per frame, as often as anyone can see it.
        editor_.ensureCursorVisible();
        SetUpdatesEnabled(true);
        sinceFrame_.restart();
    }
    QCoreApplication::processEvents();
    if (frameDue) SetUpdatesEnabled(false);
}

}  // namespace quenfold
