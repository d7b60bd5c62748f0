/*
 * Checks whether the instrument's access code matches the stored device password, retrying only
 * failed reads. It wraps that comparison in a loop that asks again after each mismatch.
 */
#include "DevicePassword.h"

#include "CommunicationController.h"
#include "Settings.h"
#include "UiHooks.h"

PasswordCheckResult CompareDevicePassword(int readAttempts) {
    if (CurrentDeviceRef().DefaultPassword == NoAccessPasswordText)
        return {PasswordComparison::NoPassword, 0};

    // Only failed reads are retried, and the first successful read decides. A readAttempts of 0 or
    // less gives ReadFailed.
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        qint16 accessCode = 0;
        if (ReadAccessCode(accessCode) == 1) {
            const bool matches = QString::number(accessCode) == GetDevicePassword();
            return {matches ? PasswordComparison::Matches : PasswordComparison::Differs, accessCode};
        }
    }
    return {PasswordComparison::ReadFailed, 0};
}

bool CheckDevicePassword(int readAttempts, const PasswordPrompt& prompt) {
    for (;;) {
        const PasswordCheckResult result = CompareDevicePassword(readAttempts);
        switch (result.comparison) {
        case PasswordComparison::NoPassword:
        case PasswordComparison::Matches:
            return true;
        case PasswordComparison::ReadFailed:
            ShowMessage(PasswordReadErrorMessage);
            return false;
        case PasswordComparison::Differs:
            break;
        }
        const std::optional<QString> typed = prompt ? prompt() : std::nullopt;
        if (!typed)
            return false;
        // The typed text replaces the stored password, and the next round reads the access code
        // again to compare with it.
        SetDevicePassword(*typed);
    }
}
