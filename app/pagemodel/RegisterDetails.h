// What the description box of the configuration page shows about one
// parameter, item by item; the page draws each item in its style and
// follows it with an empty line.
#pragma once

#include <QList>
#include <QString>

namespace ConfigurationPage {

struct DetailItem {
    enum class Style {
        Mnemonic,   // bold, size 18, in the description's special font
        Identifier, // regular, size 10
        Labelled,   // the label bold, the value regular, on one line
    };
    Style ItemStyle = Style::Labelled;
    QString Label;
    QString Value;
};

// The mnemonic, the identifier, the translated full name and description,
// the access (writable or read only) and, for a writable register, the
// text forms of its lower and upper limits.
QList<DetailItem> RegisterDetails(const QString& uniqueIdentifier);

} // namespace ConfigurationPage
