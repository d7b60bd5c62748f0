// Why this user may not open a serial port, as the program tells it: in the
// communication dialog, the log and vantrel-cli. On Linux the usual first-day
// failure is a user outside the group owning the port ("dialout"); the text
// names the port and the group to join.
#pragma once

#include <QString>

// The reason in the current language when the device's permissions forbid
// this user to open the port; empty when they allow it or the port is
// missing.
QString SerialPortRefusalText(const QString& portName);

// The same for the serial port of the communication settings.
QString StoredSerialPortRefusalText();
