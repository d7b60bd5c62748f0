#include "PageParts.h"

#include "PValueGrid.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QVBoxLayout>

QGroupBox* NewGroup(const QString& name, const QString& caption, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);
    return group;
}

QFrame* NewPanel(const QString& name, QGroupBox* group, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    group->setParent(panel);
    layout->addWidget(group);
    return panel;
}

TValueGrid* NewGrid(const QString& name, QGroupBox* group) {
    auto* grid = new TValueGrid(group);
    grid->setObjectName(name);
    group->layout()->addWidget(grid);
    return grid;
}

QTextCharFormat TextFormat(bool bold, std::optional<qreal> pointSize) {
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    if (pointSize)
        format.setFontPointSize(*pointSize);
    return format;
}
