#include "ui/TitleEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quenfold {

TitleEditor::TitleEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setMinimumSize(0, 0);
}

void TitleEditor::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

void TitleEditor::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    // A held key repeats as press-release pairs; only the real release counts.
    if (!event->isAutoRepeat()) emit keyReleased(event->key(), event->modifiers());
}

}  // namespace quenfold
