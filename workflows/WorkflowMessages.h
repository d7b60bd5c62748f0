// How the device workflows tell the user what happened: a message is always
// written to the log of the current page, and shown in a message box
// (ShowMessage of UiHooks.h) either always or only while the setting
// ShowMessages asks for messages. Communication results of the controller
// become the texts of the language files.
#pragma once

#include "StringsList.h"

#include <QString>

// The text identifier for a result kind of ReadRegisters or WriteRegisters:
// 1 -> 66, 2 -> 64, 3 -> 65, 4 -> 67, 5 -> 68, 6 -> 69, 7 -> 67, 8 -> 68;
// NoText for any other kind, which is no error.
StringsList::String CommunicationResultText(int kind);

// Logs the message and shows it while ShowMessages is set.
void LogAndShowWhenWanted(const QString& message);
// Logs the message and shows it whatever ShowMessages says.
void LogAndShow(const QString& message);

// Reports a result kind with its text; true when the kind is an error.
// `alwaysShow` chooses between the two ways above.
bool ReportCommunicationKind(int kind, bool alwaysShow);
