// The content of the configuration page's name/value grids, as the page
// model fills it and the page shows it. Row k of a list is the grid row
// k + 1: the grids show a title row above the registers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct GridRow {
    // The register the row shows.
    QString UniqueIdentifier;
    // What the name column shows: the register's Mnemonic (the monitoring
    // list shows its expanded name with the mnemonic in parentheses).
    QString Name;
    // What the value column shows; the user's edits land here.
    QString Value;
    // The value cannot be typed into (not writable, or a pick list).
    bool ReadOnly = false;
    // The value is chosen from PickList (translated representations).
    bool IsPickList = false;
    QStringList PickList;
};

using GridRows = QList<GridRow>;

// The three grids of the page.
enum class PageGrid { Screen, Related, Monitoring };
