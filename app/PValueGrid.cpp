/*
 * Keeps a two-column table whose row 0 holds bold, uneditable titles and whose later rows show the
 * given GridRows. The delegate picks each value cell's editor from ItemProps, commits line-edit
 * text on each keystroke and pick-list choices at once. The grid turns those commits into
 * ValueEdited, and turns closed editors whose text differs from the start into a queued
 * CellValidated. The filling flag silences the change and selection signals while rows are
 * rebuilt.
 */
#include "PValueGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int NameColumn = 0;
constexpr int ValueColumn = 1;
// The name column's text sits this far from the cell's corner.
constexpr int NameTextOffset = 2;

QTableWidgetItem* newItem(const QString& text, Qt::ItemFlags flags) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(flags);
    return item;
}

} // namespace

TValueGrid::TValueGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
    setItemDelegate(new TValueGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // The minimum section size of 1 lets rows be shorter than the header's own minimum; with a
    // font 13 pixels high the rows are 13 + 4 + 2 = 19 pixels.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * NameTextOffset + 2);
    SetTitles(QString(), QString());

    // Ignores the title row, the name column and changes made while filling. Since the line editor
    // commits on each keystroke, this fires once per typed character.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling && item->column() == ValueColumn && item->row() >= 1)
            emit ValueEdited(item->row(), item->text());
    });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (!filling && row >= 0)
            emit CellSelected(row, column);
    });
}

void TValueGrid::SetTitles(const QString& nameTitle, const QString& valueTitle) {
    const bool wasFilling = filling;
    filling = true;
    if (rowCount() == 0)
        setRowCount(1);
    QFont bold = font();
    bold.setBold(true);
    for (const auto& [column, title] :
         {std::pair{NameColumn, nameTitle}, std::pair{ValueColumn, valueTitle}}) {
        // Title cells are only enabled, neither selectable nor editable, and the delegate gives
        // row 0 no editor.
        QTableWidgetItem* item = newItem(title, Qt::ItemIsEnabled);
        item->setFont(bold);
        item->setBackground(palette().button());
        setItem(0, column, item);
    }
    filling = wasFilling;
}

void TValueGrid::SetRows(const GridRows& rows) {
    filling = true;
    properties = rows;
    // Forgetting the edited row means an editor closed after the refill reports no CellValidated.
    editRow = -1;
    // Shrinking to the title row first drops every old row, so each row below it is created anew
    // rather than reused.
    setRowCount(1);
    setRowCount(static_cast<int>(rows.size()) + 1);
    for (int k = 0; k < rows.size(); ++k) {
        const GridRow& row = rows[k];
        setItem(k + 1, NameColumn, newItem(row.Name, Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        Qt::ItemFlags valueFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A pick list is chosen from, never typed into; a read-only row with
        // a simple editor opens no editor at all.
        if (row.IsPickList || !row.ReadOnly)
            valueFlags |= Qt::ItemIsEditable;
        setItem(k + 1, ValueColumn, newItem(row.Value, valueFlags));
    }
    filling = false;
}

void TValueGrid::ClearRows() {
    SetRows({});
}

void TValueGrid::SetNameFont(const std::optional<QFont>& font) {
    nameFont = font;
    // The row height follows the taller of the name font and the grid's font: a name font 20
    // pixels high over a 13-pixel grid font gives 20 + 4 + 2 = 26.
    const QFontMetrics metrics(font.value_or(this->font()));
    verticalHeader()->setDefaultSectionSize(std::max(metrics.height(), fontMetrics().height()) +
                                            2 * NameTextOffset + 2);
    viewport()->update();
}

void TValueGrid::SetAlwaysShowEditor(bool always) {
    EditTriggers triggers = editTriggers();
    // With CurrentChanged among the triggers, an editor opens as soon as a cell becomes current.
    triggers.setFlag(QAbstractItemView::CurrentChanged, always);
    setEditTriggers(triggers);
}

QString TValueGrid::Key(int row) const {
    const QTableWidgetItem* cell = item(row, NameColumn);
    return cell ? cell->text() : QString();
}

QString TValueGrid::Value(int row) const {
    const QTableWidgetItem* cell = item(row, ValueColumn);
    return cell ? cell->text() : QString();
}

QStringList TValueGrid::Strings() const {
    QStringList lines;
    for (int row = 1; row < rowCount(); ++row)
        lines.append(Key(row) + u'=' + Value(row));
    return lines;
}

const GridRow* TValueGrid::ItemProps(int row) const {
    const qsizetype k = row - 1;
    return k >= 0 && k < properties.size() ? &properties[k] : nullptr;
}

QWidget* TValueGrid::OpenEditor() const {
    return state() == QAbstractItemView::EditingState ? indexWidget(currentIndex()) : nullptr;
}

bool TValueGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableWidget::edit(index, trigger, event);
    if (opened && index.column() == ValueColumn) {
        editRow = index.row();
        textAtEditStart = Value(editRow);
    }
    return opened;
}

void TValueGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The row is taken and cleared before the base class closes the editor, so this edit is
    // reported at most once. Changing 10 to 12 reports it; typing back to 10 before leaving
    // reports nothing.
    const int row = editRow;
    editRow = -1;
    QTableWidget::closeEditor(editor, hint);
    if (row >= 1 && Value(row) != textAtEditStart) {
        // Told once the editor is gone: what the page does next may refill
        // the grid.
        QTimer::singleShot(0, this, [this, row] { emit CellValidated(row); });
    }
}

TValueGridDelegate::TValueGridDelegate(TValueGrid* grid) : QStyledItemDelegate(grid), grid(grid) {}

// Gives no editor for the title row, rows without properties or the name column; a read-only row
// gets one only when it is a pick list.
QWidget* TValueGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const GridRow* row = grid->ItemProps(index.row());
    if (!row || index.column() != ValueColumn)
        return nullptr;
    if (row->IsPickList) {
        auto* pickList = new QComboBox(parent);
        pickList->setObjectName(QStringLiteral("PickList"));
        pickList->addItems(row->PickList);
        // A choice is the edit: taken and left at once.
        connect(pickList, &QComboBox::activated, this, [this, pickList] {
            auto* self = const_cast<TValueGridDelegate*>(this);
            emit self->commitData(pickList);
            emit self->closeEditor(pickList, QAbstractItemDelegate::NoHint);
        });
        return pickList;
    }
    if (row->ReadOnly)
        return nullptr;
    auto* text = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    // A fresh QLineEdit is used if the base delegate's editor is not one, so the keystroke
    // connection below always has a line edit.
    if (!text)
        text = new QLineEdit(parent);
    text->setObjectName(QStringLiteral("FreeText"));
    // Every keystroke reaches the grid, as the page reads the grid's text
    // whenever it writes.
    connect(text, &QLineEdit::textEdited, this,
            [this, text] { emit const_cast<TValueGridDelegate*>(this)->commitData(text); });
    return text;
}

void TValueGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString value = index.data(Qt::EditRole).toString();
    if (auto* pickList = qobject_cast<QComboBox*>(editor)) {
        // findText gives -1 for a value missing from the list, leaving no entry chosen; the
        // blocker keeps this setting from sending the box's signals.
        const QSignalBlocker quiet(pickList);
        pickList->setCurrentIndex(pickList->findText(value));
    } else if (auto* text = qobject_cast<QLineEdit*>(editor)) {
        // Only when it differs, so that the cursor stays where the user types.
        if (text->text() != value)
            text->setText(value);
    }
}

void TValueGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    QString value;
    if (auto* pickList = qobject_cast<QComboBox*>(editor))
        value = pickList->currentIndex() < 0 ? index.data(Qt::EditRole).toString() : pickList->currentText();
    else if (auto* text = qobject_cast<QLineEdit*>(editor))
        value = text->text();
    else
        return;
    if (value != index.data(Qt::EditRole).toString())
        model->setData(index, value, Qt::EditRole);
}

void TValueGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // Only name cells below the title are drawn specially, and only while a name font is set.
    if (index.column() != NameColumn || index.row() < 1 || !grid->NameFont()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QString text = background.text;
    // The style draws background, focus and selection with the text removed. The text is then
    // drawn alone in the name font, 2 pixels in from the top-left corner, in the highlighted
    // colour when selected.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    painter->setFont(*grid->NameFont());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(NameTextOffset, NameTextOffset, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

QSize TValueGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == NameColumn && index.row() >= 1 && grid->NameFont()) {
        const QFontMetrics metrics(*grid->NameFont());
        // Fits the name font: a name 100 pixels wide needs a width of at least 108, and the height
        // is at least the font height + 4.
        size.setWidth(
            std::max(size.width(), metrics.horizontalAdvance(index.data().toString()) + 4 * NameTextOffset));
        size.setHeight(std::max(size.height(), metrics.height() + 2 * NameTextOffset));
    }
    return size;
}
