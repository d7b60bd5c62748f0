// What the firmware window needs around the files and the port before it
// talks to the firmware library: which files of a folder it offers, where
// the shipped firmware files lie, which port number the serial port setting
// names.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The firmwares folder next to the program, with a trailing separator.
QString DefaultFirmwareFolder();

// The entries of the folder (files, folders, hidden ones included) whose
// names end in "hex", letter case as written: "KM-800_v102.hex" is offered,
// "KM-800_v102.HEX" and "KW-512_v110.cbin" are not. Empty when the folder
// cannot be read.
QStringList FirmwareFileNames(const QString& folder);

// The firmware file to open: the file in the folder, or, when it is not
// there any more, the one of that name in the default folder.
QString FirmwareFilePath(const QString& folder, const QString& fileName);

// The port number a serial port setting names: its first run of decimal
// digits ("COM3" gives 3, "/dev/ttyUSB1" gives 1). Nothing when there are no
// digits or the number does not fit a byte; `problem` then tells why, as the
// message the user sees.
std::optional<int> SerialPortNumber(const QString& portSetting, QString* problem = nullptr);
