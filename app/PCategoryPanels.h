// The category panels of the configuration page: one collapsible panel per
// category of the interface description, each holding a tree of the
// category's screens, stacked in a scrolling group.
#pragma once

#include <QFrame>
#include <QList>
#include <QScrollArea>

class QToolButton;
class QTreeWidget;
class QVBoxLayout;

class TCategoryPanel : public QFrame {
    Q_OBJECT
public:
    // Expanded, the panel is 20 pixels per screen plus 50 high.
    TCategoryPanel(const QString& caption, int screenCount, QWidget* parent);

    QString Caption() const;
    void SetCollapsed(bool collapsed);
    bool Collapsed() const;
    int ExpandedHeight() const { return expandedHeight; }

    // The caption bar; a click folds or unfolds the panel.
    QToolButton* Header = nullptr;
    // One top-level node per screen; read-only, whole rows selected.
    QTreeWidget* Tree = nullptr;

private:
    int expandedHeight = 0;
};

class TCategoryPanelGroup : public QScrollArea {
    Q_OBJECT
public:
    explicit TCategoryPanelGroup(QWidget* parent);

    TCategoryPanel* AddPanel(const QString& caption, int screenCount);
    // Destroys every panel.
    void Clear();
    QList<TCategoryPanel*> Panels() const { return panels; }
    void ScrollToPanel(TCategoryPanel* panel);

private:
    QWidget* content = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QList<TCategoryPanel*> panels;
};
