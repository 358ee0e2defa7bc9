#pragma once

#include <QPlainTextEdit>

namespace quenfold {

// A title editor of the main window: plain text only, no wrapping, both scroll bars, Tab
// moves the focus. Besides the change of content it reports a left click in the text area
// and a released key, each after the editor has handled it (the caret has moved). Copy,
// paste and drag and drop move titles unchanged (files/EditorText.h): only CR and LF end
// a line. A paste that would make a line longer than kEditorLineLimit is refused with a box.
class TitleEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TitleEditor(QWidget* parent);

signals:
    void clicked();
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace quenfold
