/*
 * Implements the title editor's clipboard hooks and its signals. Copying goes through
 * SelectedEditorText and pasting or dropping through InsertEditorText, so both directions share
 * the same line handling. The mouse and key handlers call the base class before emitting, so
 * listeners see the updated caret.
 */
#include "ui/TitleEditor.h"

#include <memory>

#include <QKeyEvent>
#include <QMessageBox>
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
    // A zero minimum lets a layout shrink the editor below the size QPlainTextEdit would otherwise
    // ask for.
    setMinimumSize(0, 0);
}

QMimeData* TitleEditor::createMimeDataFromSelection() const {
    // Held in a unique_ptr until the return, so it is freed if building the text throws.
    auto data = std::make_unique<QMimeData>();
    data->setText(SelectedEditorText(*this));
    return data.release();  // the caller owns it
}

void TitleEditor::insertFromMimeData(const QMimeData* source) {
    // Read-only editors, null sources and data without text are ignored silently.
    if (isReadOnly() || source == nullptr || !source->hasText()) return;
    const QString text = source->text();
    const qsizetype longest = LongestLineAfterInsert(*this, text);
    // The whole text is checked before anything is inserted, so a refused paste leaves the content
    // unchanged.
    if (longest > kEditorLineLimit) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"),
                        QStringLiteral("粘贴后会有一行 %1 个字符，超过编辑框每行 %2 个字符的上限，未粘贴。")
                            .arg(longest)
                            .arg(kEditorLineLimit),
                        QMessageBox::Ok);
        box.exec();
        return;
    }
    InsertEditorText(*this, text);
    ensureCursorVisible();
}

void TitleEditor::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    // Only left-button releases emit clicked; releases of other buttons are handled by the base
    // alone.
    if (event->button() == Qt::LeftButton) emit clicked();
}

void TitleEditor::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    // A held key repeats as press-release pairs; only the real release counts.
    if (!event->isAutoRepeat()) emit keyReleased(event->key(), event->modifiers());
}

}  // namespace quenfold
