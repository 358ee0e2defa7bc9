#pragma once

#include <vector>

#include <QLayout>

namespace quenfold {

// Lays out widgets by docking, in the order they were added: each docked widget takes its
// edge of the area the earlier ones left, at its own width (left) or height (top, bottom)
// over the full other dimension; a filling widget takes what remains. Sizes never change on
// resize, nothing is moved to fit, and the layout asks for no minimum size, so a small
// container simply cuts its contents off.
class DockLayout : public QLayout {
public:
    enum class Edge { Top, Bottom, Left, Fill };

    explicit DockLayout(QWidget* parent);
    ~DockLayout() override;

    // Docks the widget (which becomes a child of the layout's widget) with a fixed size
    // across its edge; the size is ignored for Fill.
    void AddDocked(QWidget* widget, Edge edge, int size = 0);
    // Returns the docked size of the widget, or -1 when it is not in the layout.
    int DockedSize(const QWidget* widget) const;
    // Changes the docked size of a widget of the layout and lays out again.
    void SetDockedSize(const QWidget* widget, int size);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Docked {
        QLayoutItem* item;
        Edge edge;
        int size;
    };
    std::vector<Docked> docked_;
};

}  // namespace quenfold
