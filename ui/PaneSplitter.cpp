/*
 * Handles dragging the bar between the panes. A left press records the pointer's x and the pane's
 * docked width, then grabs the keyboard for Esc. Each move redraws the hatched line at the width
 * the pointer asks for. Release ends the drag and only then hands the width to the DockLayout; Esc
 * ends it with no change. Every width passes through SplitterTargetWidth, so the line shows where
 * a release would put the bar.
 */
#include "ui/PaneSplitter.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/DockLayout.h"

namespace quenfold {
namespace {

// The hatched line that shows where the splitter will go while it is dragged.
class DragLine : public QWidget {
public:
    // Mouse events pass through the line, so moves and the release still reach the splitter
    // beneath it.
    explicit DragLine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

}  // namespace

int SplitterTargetWidth(int proposed, int clientWidth, int splitterWidth) {
    const int widest = std::max(0, clientWidth - splitterWidth - kPaneMinWidth);
    const int width = std::min(proposed, widest);
    // Example: with client 903 and splitter 3, the widest is 870. Asking 900 gives 870, asking 30
    // or less (even negative) gives 0, and 31 stays 31.
    return width <= kPaneMinWidth ? 0 : width;
}

PaneSplitter::PaneSplitter(QWidget* parent, DockLayout& layout, QWidget& pane)
    : QWidget(parent), layout_(layout), pane_(pane), dragLine_(new DragLine(parent)) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
    dragLine_->hide();
}

int PaneSplitter::TargetWidth(QPoint globalPosition) const {
    // The pane width follows the pointer's distance from the press, measured against the width at
    // press time.
    const int proposed = pressPaneWidth_ + (globalPosition.x() - pressGlobalX_);
    return SplitterTargetWidth(proposed, parentWidget()->width(), width());
}

void PaneSplitter::ShowDragLine(int paneWidth) {
    // The line is placed in parent coordinates at the pane's left edge plus the target width, with
    // the splitter's size.
    dragLine_->setGeometry(pane_.x() + paneWidth, y(), width(), height());
    dragLine_->raise();
    dragLine_->show();
}

void PaneSplitter::EndDrag() {
    dragging_ = false;
    releaseKeyboard();
    dragLine_->hide();
}

void PaneSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    pressGlobalX_ = event->globalPosition().toPoint().x();
    pressPaneWidth_ = layout_.DockedSize(&pane_);
    grabKeyboard();  // for Esc; the splitter takes no focus otherwise
    ShowDragLine(TargetWidth(event->globalPosition().toPoint()));
}

void PaneSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) ShowDragLine(TargetWidth(event->globalPosition().toPoint()));
}

void PaneSplitter::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press here, or of another button, is ignored, so the drag goes on.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    const int newWidth = TargetWidth(event->globalPosition().toPoint());
    EndDrag();
    layout_.SetDockedSize(&pane_, newWidth);
}

void PaneSplitter::keyPressEvent(QKeyEvent* event) {
    if (dragging_ && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quenfold
