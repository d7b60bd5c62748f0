// The few ways the core reaches the user interface. The window plugs in its
// own functions at start-up; headless programs and tests keep the defaults
// or plug in scripted ones.
#pragma once

#include <QString>

#include <functional>

using PumpHook = std::function<void()>;
using MessageHook = std::function<void(const QString& message)>;

// Lets pending window messages run during a long wait. Default: nothing.
void SetPumpHook(PumpHook hook);
void PumpMessages();

// Shows a message to the user (a message box in the window). Default:
// the message on standard error.
void SetMessageHook(MessageHook hook);
void ShowMessage(const QString& message);
