// Makes a description file the current device for commands that evaluate or
// format values without an instrument.
#pragma once

#include <QStringList>

// Reads FILE.kdd and makes it the current device with every value unknown;
// then applies each "ID=VALUE" of `assignments` as a current value. Throws
// UsageError when the file cannot be read or an assignment is malformed.
void useDescriptionFile(const QString& fileName, const QStringList& assignments);
