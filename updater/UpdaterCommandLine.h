// The updater's command line: appname, language and an optional
// forcewindowopen, or nothing at all for Vantrel in Portuguese.
#pragma once

#include <QString>
#include <QStringList>

// Fixed English messages for a command line that cannot be used; they are
// shown before any localization is loaded.
inline constexpr const char* ParameterMiscountMessage =
    "Parameter miscount. The application will be terminated.\nParameter order:\n\t'appname'\n\t'language'\n\t"
    "'forcewindowopen' (optional)";
inline constexpr const char* ParametersTooLongMessage = "Some of the parameters are too long.";

inline constexpr qsizetype AppNameMaxLength = 30;
inline constexpr qsizetype LanguageCodeMaxLength = 5;
inline constexpr qsizetype ForceWindowOpenMaxLength = 30;

struct UpdaterCommandLine {
    bool Valid = false;
    // The message to show when the command line is not valid.
    QString Error;
    QString AppName;
    // Upper-cased.
    QString LanguageCode;
    // A third parameter was given (its text does not matter).
    bool ForceWindowOpen = false;
};

// Reads the parameters after the program's own name. None gives "Vantrel"
// and "PTBR"; any count other than none, two or three is refused, and so is
// a parameter longer than its limit.
UpdaterCommandLine ParseUpdaterCommandLine(const QStringList& parameters);
