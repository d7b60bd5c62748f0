// A splitter bar between the panels of a page. The panel it resizes keeps
// the size the bar gives it (the page's panels have fixed sizes that the
// main window changes when it is maximised or restored); the rest of the
// page takes what is left.
#pragma once

#include <QFrame>
#include <QPointer>

class TPanelSplitter : public QFrame {
    Q_OBJECT
public:
    // Which side of the bar the resized panel lies on.
    enum class Side { Before, After };
    // A horizontal bar (between panels above each other) resizes the
    // panel's height, a vertical one its width.
    TPanelSplitter(Qt::Orientation orientation, QWidget* panel, Side side, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int position(const QMouseEvent* event) const;
    int panelSize() const;
    void setPanelSize(int size);

    Qt::Orientation orientation;
    QPointer<QWidget> panel;
    Side side;
    bool dragging = false;
    int dragStart = 0;
    int sizeAtStart = 0;
};
