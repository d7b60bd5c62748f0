/*
 * Builds the shared pieces of the pages. NewGroup gives a group box a vertical layout that NewGrid
 * and NewDescriptionEdit later add to, so those two need a group made by NewGroup. NewPanel wraps
 * such a group in a margin-free frame, and ShowRegisterDetailsIn writes a register's details as
 * rich text.
 */
#include "PageParts.h"

#include "ConfigurationPage.h"
#include "PValueGrid.h"
#include "RegisterDetails.h"
#include "SpecialFont.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QTextCursor>
#include <QTextEdit>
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
    // The group is moved into the panel whatever its earlier parent, and with no margins it fills
    // the panel.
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

QTextEdit* NewDescriptionEdit(QGroupBox* group) {
    auto* edit = new QTextEdit(group);
    edit->setObjectName(QStringLiteral("EditDescription"));
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    group->layout()->addWidget(edit);
    return edit;
}

QTextCharFormat TextFormat(bool bold, std::optional<qreal> pointSize) {
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // Without a point size the format leaves the size unset, so the text takes the editor's own
    // size.
    if (pointSize)
        format.setFontPointSize(*pointSize);
    return format;
}

void ShowRegisterDetailsIn(QTextEdit* edit, const QString& uniqueIdentifier, const QString& specialFontName) {
    edit->clear();
    QTextCursor cursor(edit->document());
    // Each detail becomes its own paragraph followed by an empty line. A mnemonic is bold at 18
    // points in the special font's family, an identifier is plain at 10 points, and a labelled
    // item is a bold label, a space and a plain value.
    for (const ConfigurationPage::DetailItem& item : ConfigurationPage::RegisterDetails(uniqueIdentifier)) {
        using Style = ConfigurationPage::DetailItem::Style;
        switch (item.ItemStyle) {
        case Style::Mnemonic: {
            QTextCharFormat mnemonic = TextFormat(true, 18);
            mnemonic.setFontFamilies({SpecialFont(specialFontName, 18).family()});
            cursor.insertText(item.Value, mnemonic);
            break;
        }
        case Style::Identifier:
            cursor.insertText(item.Value, TextFormat(false, 10));
            break;
        case Style::Labelled:
            cursor.insertText(item.Label, TextFormat(true));
            cursor.insertText(u' ' + item.Value, TextFormat(false));
            break;
        }
        cursor.insertText(QStringLiteral("\n\n"), TextFormat(false));
    }
    edit->moveCursor(QTextCursor::Start);
}
