// The update wizard's own texts: a Portuguese set and an English set.
#pragma once

#include <QString>

struct WizardTexts {
    QString Caption;
    QString Checking;
    // %1 version, %2 date.
    QString ReleaseFound;
    QString NoNewerRelease;
    // %1 file name.
    QString Downloading;
    QString Installing;
    QString Finished;
    // %1 what went wrong, as the system says it.
    QString ServerUnreachable;
    QString NotSigned;
    QString ControlFileInvalid;
    // %1 file name.
    QString FileMismatch;
    // %1 file name, %2 what was refused.
    QString UnsafePackage;
    QString DamagedPackage;
    // %1 the space needed and the space free.
    QString NoSpace;
    QString InstallFailed;
    QString RestoreFailed;
};

// The Portuguese set for "PTBR", the English set for any other code.
WizardTexts WizardTextSet(const QString& languageCode);
