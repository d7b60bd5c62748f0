// A name/value grid of the configuration page: a title row, then one row
// per register with its name and its value. Each value cell has its own
// editor: free text, a pick list of representations, or none (read-only).
// The name column can be drawn in the description's special font.
//
// Row numbers are those of the grid: row 0 is the title row, so row k + 1
// shows entry k of the rows it was given.
#pragma once

#include "PageGrids.h"

#include <QFont>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <optional>

class TValueGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TValueGrid(QWidget* parent);

    void SetTitles(const QString& nameTitle, const QString& valueTitle);
    // Replaces every row but the title row; no change or selection events
    // are sent for the new rows.
    void SetRows(const GridRows& rows);
    void ClearRows();
    // The name column's font from row 1 on; none draws it normally.
    void SetNameFont(const std::optional<QFont>& font);
    const std::optional<QFont>& NameFont() const { return nameFont; }
    // The editor of the current value cell stays open ("always show editor").
    void SetAlwaysShowEditor(bool always);

    // The name and value of a row (empty for rows that do not exist).
    QString Key(int row) const;
    QString Value(int row) const;
    // "name=value" for every row below the title.
    QStringList Strings() const;
    // The editing properties of a row below the title; none for the title
    // row and rows that do not exist.
    const GridRow* ItemProps(int row) const;
    // The current value cell's editor, when one is open.
    QWidget* OpenEditor() const;

signals:
    // The user changed a value (every keystroke, every choice).
    void ValueEdited(int row, const QString& text);
    // The editor of a value cell was left after its value changed.
    void CellValidated(int row);
    // The user moved to a cell.
    void CellSelected(int row, int column);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    GridRows properties;
    std::optional<QFont> nameFont;
    bool filling = false;
    int editRow = -1;
    QString textAtEditStart;
};

// Editors and drawing of a TValueGrid's cells.
class TValueGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TValueGridDelegate(TValueGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TValueGrid* grid;
};
