// Where the updater's own files lie: updater.ini and the localization file
// sit in the "updater" folder of the data folder that the programs find from
// their executable (beside it in a program folder, share/vantrel in an
// installed tree).
#pragma once

#include <QString>

// The folder of the updater's files, ending in "/", for an updater whose
// executable lies in `exeFolder`.
QString UpdaterFilesFolder(const QString& exeFolder);

// The localization file to read: the one under the current directory when
// there is one (where the updater has always looked), else the one among
// the updater's files.
QString LocalizationFileToRead(const QString& exeFolder);
