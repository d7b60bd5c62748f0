/*
 * Builds collapsible category panels and the scroll area that stacks them. A panel's height is
 * always fixed: expanded it fits its screen rows, collapsed only its header, and a click on the
 * header switches between the two. The group keeps its panels in a list in the order they were
 * added, above a trailing stretch, and Clear destroys them all together.
 */
#include "PCategoryPanels.h"

#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int HeightPerScreen = 20;
constexpr int HeightBesidesScreens = 50;
constexpr int HeaderHeight = 22;

} // namespace

TCategoryPanel::TCategoryPanel(const QString& caption, int screenCount, QWidget* parent)
    : QFrame(parent), expandedHeight(HeightPerScreen * screenCount + HeightBesidesScreens) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    Header = new QToolButton(this);
    Header->setObjectName(QStringLiteral("CategoryHeader"));
    Header->setText(caption);
    Header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Header->setArrowType(Qt::DownArrow);
    Header->setAutoRaise(true);
    Header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Header->setFixedHeight(HeaderHeight);
    QFont bold = Header->font();
    bold.setBold(true);
    Header->setFont(bold);
    connect(Header, &QToolButton::clicked, this, [this] { SetCollapsed(!Collapsed()); });
    layout->addWidget(Header);

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("CategoryTree"));
    Tree->setHeaderHidden(true);
    Tree->setRootIsDecorated(false);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree->setFrameShape(QFrame::NoFrame);
    layout->addWidget(Tree);

    setFixedHeight(expandedHeight);
}

QString TCategoryPanel::Caption() const {
    return Header->text();
}

void TCategoryPanel::SetCollapsed(bool collapsed) {
    Tree->setVisible(!collapsed);
    Header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // Collapsed, the panel is the 22-pixel header plus the 1-pixel layout margins at top and
    // bottom, 24 in all.
    setFixedHeight(collapsed ? HeaderHeight + 2 : expandedHeight);
}

bool TCategoryPanel::Collapsed() const {
    // Read from the tree's own hidden flag, which holds even before the panel is shown.
    return Tree->isHidden();
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The resizable content follows the viewport's width, so only vertical scrolling is offered.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget(this);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(2);
    contentLayout->addStretch(1);
    setWidget(content);
}

TCategoryPanel* TCategoryPanelGroup::AddPanel(const QString& caption, int screenCount) {
    auto* panel = new TCategoryPanel(caption, screenCount, content);
    // Above the stretch that keeps the panels at the top.
    contentLayout->insertWidget(contentLayout->count() - 1, panel);
    panels.append(panel);
    return panel;
}

void TCategoryPanelGroup::Clear() {
    for (TCategoryPanel* panel : std::as_const(panels)) {
        // Taken out of the layout at once, so panels added afterwards stack from the top.
        contentLayout->removeWidget(panel);
        // Its tree may be the sender of the event that rebuilds the panels.
        panel->hide();
        panel->deleteLater();
    }
    panels.clear();
}

void TCategoryPanelGroup::ScrollToPanel(TCategoryPanel* panel) {
    // Zero margins scroll just far enough to bring the panel's edges into view; a null panel does
    // nothing.
    if (panel)
        ensureWidgetVisible(panel, 0, 0);
}
