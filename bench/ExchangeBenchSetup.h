// What the exchange benchmarks share: the KM-800 description made the
// current device with the build's language files and a log that keeps only
// a line count (the log box's drawing is not the link's cost), and the
// registers of that description that the controller reads one per request.
#pragma once

#include "RegisterIdentifications.h"

#include <QList>
#include <QString>
#include <QtGlobal>

struct ExchangedRegister {
    QString uniqueIdentifier;
    quint16 address = 0;
};

// Makes the description current and sets up the texts and the log; false
// (with the reason on stderr) when the description cannot be read.
bool prepareController();

// The first count physical registers of the current description at distinct
// addresses, in description order, leaving out the personalisation register
// (which the controller does not exchange).
QList<ExchangedRegister> exchangedRegisters(qsizetype count);

RegisterIdentificationList identificationsOf(const QList<ExchangedRegister>& registers);

// Log lines written since prepareController().
long long loggedLines();
