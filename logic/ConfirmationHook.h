// How a before-write rule asks the user to confirm a write. The program sets
// a hook that shows the message in the generic modal dialog (buttons of
// texts 36 and 37, no input field, empty caption) and answers no only when
// the dialog ends with its cancel result; tests set a scripted answer.
//
// Without a hook nobody can answer, and a write that needs a confirmation is
// declined: a headless run never writes what a user was meant to approve.
#pragma once

#include <QString>

#include <functional>

// Receives the message already translated for display; returns true for yes.
using ConfirmationHook = std::function<bool(const QString& message)>;

// An empty hook restores the default (decline).
void SetConfirmationHook(ConfirmationHook hook);
// Asks through the hook, or declines when none is set.
bool AskConfirmation(const QString& message);
