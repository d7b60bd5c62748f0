/*
 * Forwards PumpMessages and ShowMessage to hooks held in file-scope variables; with no hook set,
 * pumping does nothing and each message goes to standard error on its own line.
 */
#include "UiHooks.h"

#include <cstdio>

namespace {

PumpHook pumpHook;
MessageHook messageHook;

} // namespace

void SetPumpHook(PumpHook hook) { pumpHook = std::move(hook); }

void PumpMessages() {
    if (pumpHook)
        pumpHook();
}

void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }

void ShowMessage(const QString& message) {
    if (messageHook)
        messageHook(message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
