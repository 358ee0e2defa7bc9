/*
 * Arranges widgets by docking: each entry holds a layout item, its edge and a fixed size, and
 * setGeometry walks the entries in insertion order, cutting each docked strip off the rectangle
 * the earlier ones left. SetDockedSize changes an entry's size and lays out again at once. Items
 * that QLayout hands in through addItem become Fill entries of size 0. The layout deletes the
 * items it still holds when it is destroyed.
 */
#include "ui/DockLayout.h"

#include <algorithm>

#include <QWidget>

namespace quenfold {

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout() {
    for (const Docked& entry : docked_) delete entry.item;  // QLayout owns its items
}

void DockLayout::AddDocked(QWidget* widget, Edge edge, int size) {
    addChildWidget(widget);
    docked_.push_back({new QWidgetItem(widget), edge, size});
    invalidate();
}

int DockLayout::DockedSize(const QWidget* widget) const {
    for (const Docked& entry : docked_)
        if (entry.item->widget() == widget) return entry.size;
    return -1;
}

void DockLayout::SetDockedSize(const QWidget* widget, int size) {
    // Every entry for the widget is updated; an unknown widget changes nothing, but the layout
    // still runs again.
    for (Docked& entry : docked_)
        if (entry.item->widget() == widget) entry.size = size;
    invalidate();
    // Lays out over the parent's whole rect at once rather than waiting for a later layout pass.
    if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
}

void DockLayout::addItem(QLayoutItem* item) { docked_.push_back({item, Edge::Fill, 0}); }

QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? docked_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = docked_[static_cast<std::size_t>(index)].item;
    docked_.erase(docked_.begin() + index);
    return item;
}

int DockLayout::count() const { return static_cast<int>(docked_.size()); }

QSize DockLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const Docked& entry : docked_) {
        // A Fill entry adds nothing: Left 100, Top 20 and Bottom 30 give a hint of 100 by 50.
        if (entry.edge == Edge::Left) width += entry.size;
        if (entry.edge == Edge::Top || entry.edge == Edge::Bottom) height += entry.size;
    }
    return {width, height};
}

QSize DockLayout::minimumSize() const { return {0, 0}; }

void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int left = rect.left();
    int top = rect.top();
    int right = rect.left() + rect.width();
    int bottom = rect.top() + rect.height();
    // Example: in 400 by 300, Top 20 then Left 100 then Fill gives (0,0,400,20), (0,20,100,280)
    // and (100,20,300,280); Fill does not shrink the area, so a later entry overlaps it.
    for (const Docked& entry : docked_) {
        QWidget* widget = entry.item->widget();
        if (widget == nullptr) continue;
        // Held at 0 once earlier strips use up the area.
        const int width = std::max(0, right - left);
        const int height = std::max(0, bottom - top);
        switch (entry.edge) {
            case Edge::Top:
                widget->setGeometry(left, top, width, entry.size);
                top += entry.size;
                break;
            case Edge::Bottom:
                widget->setGeometry(left, bottom - entry.size, width, entry.size);
                bottom -= entry.size;
                break;
            case Edge::Left:
                widget->setGeometry(left, top, entry.size, height);
                left += entry.size;
                break;
            case Edge::Fill: widget->setGeometry(left, top, width, height); break;
        }
    }
}

}  // namespace quenfold
