// The pieces the configuration and batch pages are built from: titled group
// boxes, fixed-size panels holding one group, name/value grids inside a
// group, and the rich-text description of a register.
#pragma once

#include <QString>
#include <QTextCharFormat>

#include <optional>

class QFrame;
class QGroupBox;
class QTextEdit;
class QWidget;
class TValueGrid;

// A group box with a vertical layout, named for tests and styles.
QGroupBox* NewGroup(const QString& name, const QString& caption, QWidget* parent);

// A fixed-size panel holding one group box.
QFrame* NewPanel(const QString& name, QGroupBox* group, QWidget* parent);

// A name/value grid filling the group box.
TValueGrid* NewGrid(const QString& name, QGroupBox* group);

// The read-only rich-text box "EditDescription" filling the group box, where
// the selected register is described.
QTextEdit* NewDescriptionEdit(QGroupBox* group);

QTextCharFormat TextFormat(bool bold, std::optional<qreal> pointSize = std::nullopt);

// The register's details (ConfigurationPage::RegisterDetails) as rich text:
// the mnemonic large in the description's special font, then the
// identifier, then one labelled line per detail.
void ShowRegisterDetailsIn(QTextEdit* edit, const QString& uniqueIdentifier, const QString& specialFontName);
