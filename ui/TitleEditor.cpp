#include "ui/TitleEditor.h"

#include <memory>

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "files/EditorText.h"

namespace quenfold {

TitleEditor::TitleEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setMinimumSize(0, 0);
}

QMimeData* TitleEditor::createMimeDataFromSelection() const {
    auto data = std::make_unique<QMimeData>();
    data->setText(SelectedEditorText(*this));
    return data.release();  // the caller owns it
}

void TitleEditor::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || source == nullptr || !source->hasText()) return;
    InsertEditorText(*this, source->text());
    ensureCursorVisible();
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
