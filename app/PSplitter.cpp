/*
 * Resizes one neighbouring panel by dragging. A press records the pointer position and the panel's
 * size, each move sets the panel's fixed size from the distance moved, and the release ends the
 * drag.
 */
#include "PSplitter.h"

#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int BarThickness = 5;
constexpr int SmallestPanel = 24;

} // namespace

TPanelSplitter::TPanelSplitter(Qt::Orientation orientation, QWidget* panel, Side side, QWidget* parent)
    : QFrame(parent), orientation(orientation), panel(panel), side(side) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(BarThickness);
        setCursor(Qt::SizeVerCursor);
    } else {
        setFixedWidth(BarThickness);
        setCursor(Qt::SizeHorCursor);
    }
}

// Global coordinates are used because the bar itself moves as the panel grows, which would shift
// any position measured inside it.
int TPanelSplitter::position(const QMouseEvent* event) const {
    const QPointF global = event->globalPosition();
    return qRound(orientation == Qt::Horizontal ? global.y() : global.x());
}

int TPanelSplitter::panelSize() const {
    return orientation == Qt::Horizontal ? panel->height() : panel->width();
}

void TPanelSplitter::setPanelSize(int size) {
    if (orientation == Qt::Horizontal)
        panel->setFixedHeight(size);
    else
        panel->setFixedWidth(size);
}

void TPanelSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !panel)
        return QFrame::mousePressEvent(event);
    dragging = true;
    dragStart = position(event);
    sizeAtStart = panelSize();
}

void TPanelSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging || !panel)
        return QFrame::mouseMoveEvent(event);
    const int moved = position(event) - dragStart;
    // Before grows with the movement and After shrinks: a 200-pixel panel dragged 30 pixels
    // becomes 230 or 170, and never less than 24.
    setPanelSize(std::max(SmallestPanel, side == Side::Before ? sizeAtStart + moved : sizeAtStart - moved));
}

void TPanelSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging)
        return QFrame::mouseReleaseEvent(event);
    dragging = false;
}
