// The default password: making a description current takes it as the device
// password and stores it, as a number, into both protection registers.
#include "LintChecks.h"
#include "LintSupport.h"

void checkPassword(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) {
        const QString& password = file.device.DefaultPassword;
        bool isNumber = false;
        password.toLongLong(&isNumber);
        if (password.isEmpty() || isNumber)
            return;
        addError(
            findings, file.file, file.lineOf("DefaultPassword"), QStringLiteral("bad-password"),
            QStringLiteral("DefaultPassword %1 is not a whole number; making this description the current "
                           "device (as the recognition does with every candidate) raises a conversion error")
                .arg(quoted(password)));
    });
}
