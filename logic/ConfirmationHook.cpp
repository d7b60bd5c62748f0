/*
 * Holds the single confirmation hook for the program; asking with no hook set declines with false.
 */
#include "ConfirmationHook.h"

namespace {

ConfirmationHook confirmationHook;

} // namespace

void SetConfirmationHook(ConfirmationHook hook) {
    confirmationHook = std::move(hook);
}

bool AskConfirmation(const QString& message) {
    return confirmationHook ? confirmationHook(message) : false;
}
