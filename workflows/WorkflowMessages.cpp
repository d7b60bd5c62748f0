/*
 * Maps result kinds of the controller to text identifiers of the language files and reports them.
 * Every message goes to the log, and the message box is shown either always or only while
 * ShowMessages is set.
 */
#include "WorkflowMessages.h"

#include "Log.h"
#include "Settings.h"
#include "Translation.h"
#include "UiHooks.h"

StringsList::String CommunicationResultText(int kind) {
    switch (kind) {
    case 1:
        return 66;
    case 2:
        return 64;
    case 3:
        return 65;
    case 4:
    case 7:
        return 67;
    case 5:
    case 8:
        return 68;
    case 6:
        return 69;
    default:
        return StringsList::NoText;
    }
}

void LogAndShowWhenWanted(const QString& message) {
    LogLine(message);
    if (GetShowMessages())
        ShowMessage(message);
}

void LogAndShow(const QString& message) {
    LogLine(message);
    ShowMessage(message);
}

// A kind without text (NoText) is no error and logs nothing; kind 0, for example, returns false.
bool ReportCommunicationKind(int kind, bool alwaysShow) {
    const StringsList::String text = CommunicationResultText(kind);
    if (text == StringsList::NoText)
        return false;
    if (alwaysShow)
        LogAndShow(GetText(text));
    else
        LogAndShowWhenWanted(GetText(text));
    return true;
}
