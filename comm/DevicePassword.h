// The access-password check that runs before anything is written to the
// instrument (configuration page, batch page, firmware window): the device's
// access code, read with the private function 70, must equal the device
// password of the settings store. The pages add the prompt that asks for
// another password after a mismatch; without a prompt a mismatch fails.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// A description whose DefaultPassword is this text has no access password.
inline const QString NoAccessPasswordText = QStringLiteral("530861742");

// Shown when the access code cannot be read.
inline const QString PasswordReadErrorMessage =
    QStringLiteral("Error while reading the password access from the device.");

// Read attempts of the configuration page and firmware window; the batch
// page makes one.
inline constexpr int PasswordReadAttempts = 3;

enum class PasswordComparison {
    NoPassword, // the description has no access password
    Matches,
    Differs,
    ReadFailed, // no attempt read the access code
};

struct PasswordCheckResult {
    PasswordComparison comparison = PasswordComparison::ReadFailed;
    qint16 accessCode = 0; // the code read, for Matches and Differs
    bool passed() const {
        return comparison == PasswordComparison::NoPassword || comparison == PasswordComparison::Matches;
    }
};

// One round of the check without prompting: no access password, or the
// access code read with ReadAccessCode (up to readAttempts attempts until one
// succeeds) compared, as signed decimal text, exactly with the device
// password.
PasswordCheckResult CompareDevicePassword(int readAttempts = PasswordReadAttempts);

// Asks the user for the password after a mismatch; nothing when cancelled.
using PasswordPrompt = std::function<std::optional<QString>()>;

// The whole check: passes without a password or on a match; when the code
// cannot be read shows PasswordReadErrorMessage (ShowMessage) and fails; on a
// mismatch asks the prompt, stores the typed text as the device password and
// checks again, and fails when cancelled or when there is no prompt.
bool CheckDevicePassword(int readAttempts = PasswordReadAttempts, const PasswordPrompt& prompt = {});
