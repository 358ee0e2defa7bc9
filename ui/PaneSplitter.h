#pragma once

#include <QWidget>

namespace quenfold {

class DockLayout;

// Smallest width either pane keeps; a drag to this width or less shuts the left pane.
inline constexpr int kPaneMinWidth = 30;

// Returns the left pane width for a drag that asks for `proposed`: at most the width that
// leaves the right pane kPaneMinWidth, and 0 (shut) when that is kPaneMinWidth or less.
int SplitterTargetWidth(int proposed, int clientWidth, int splitterWidth);

// A splitter bar docked right of a pane. Dragging it with the left button shows a hatched
// line at the new position; releasing the button sets the pane's docked width, Esc cancels.
class PaneSplitter : public QWidget {
public:
    // The pane is docked in `layout`, whose widget is the splitter's parent.
    PaneSplitter(QWidget* parent, DockLayout& layout, QWidget& pane);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int TargetWidth(QPoint globalPosition) const;
    void ShowDragLine(int paneWidth);
    void EndDrag();

    DockLayout& layout_;
    QWidget& pane_;
    bool dragging_ = false;
    int pressGlobalX_ = 0;
    int pressPaneWidth_ = 0;
    QWidget* dragLine_;  // owned by the parent
};

}  // namespace quenfold
