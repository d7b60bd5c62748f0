// The serial ports the communication dialog offers and RefreshSerialPort
// keeps: each present port with its USB description where the system has
// one ("/dev/ttyUSB0 — USB-RS485 adapter"), followed by the stable
// /dev/serial/by-id/ names that lead to it. What the settings store is always
// a path; the description is only shown.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

struct SerialPortInfo;

struct SerialPortChoice {
    QString path; // what the settings store
    QString text; // what the list shows
};

// The present ports and their stable names, in the system's order, leaving
// out names longer than the settings' port-name field holds. Empty when no
// port is present or the list cannot be read.
QList<SerialPortChoice> PresentSerialPortChoices();

// The paths of PresentSerialPortChoices.
QStringList PresentSerialPortNames();

// Whether the stored port is there: listed, or its path exists as a
// character device (a pseudo-terminal, a by-id link, an adapter the list
// does not show yet). Compared exactly.
bool SerialPortIsPresent(const QString& path, const QStringList& listed);

// For tests only: the system's port list replaced by the given function and
// the stable names read from another folder; empty values restore the
// system's.
void SetPresentSerialPortsForTesting(std::function<std::vector<SerialPortInfo>()> listPorts);
void SetStableNamesFolderForTesting(const std::string& folder);
