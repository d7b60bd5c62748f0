/*
 * Takes the defaults or the first two arguments, then checks each length against its limit; a
 * refused command line returns Valid false with one of the fixed English messages.
 */
#include "UpdaterCommandLine.h"

UpdaterCommandLine ParseUpdaterCommandLine(const QStringList& parameters) {
    UpdaterCommandLine result;
    QString appName = QStringLiteral("Vantrel");
    QString language = QStringLiteral("ptbr");
    switch (parameters.size()) {
    case 0:
        break;
    case 2:
    case 3:
        appName = parameters[0];
        language = parameters[1];
        break;
    default:
        result.Error = QString::fromLatin1(ParameterMiscountMessage);
        return result;
    }
    // Only the presence of a third argument matters, yet its length is still limited: one of 31
    // characters is refused.
    const bool forced = parameters.size() == 3;
    if (appName.size() > AppNameMaxLength || language.size() > LanguageCodeMaxLength ||
        (forced && parameters[2].size() > ForceWindowOpenMaxLength)) {
        result.Error = QString::fromLatin1(ParametersTooLongMessage);
        return result;
    }
    result.Valid = true;
    result.AppName = appName;
    result.LanguageCode = language.toUpper();
    result.ForceWindowOpen = forced;
    return result;
}
