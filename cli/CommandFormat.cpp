// format: shows how a register of a description turns a raw value into text
// (--raw) or a typed text into a raw value (--text), as the pages do.
#include "CliArguments.h"
#include "CliDevice.h"
#include "Commands.h"
#include "ConversionError.h"
#include "DeviceModel.h"
#include "ExpressionError.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"

#include <QLocale>

#include <cstdio>

namespace {

void printLine(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }

} // namespace

int runFormat(const QStringList& original) {
    QStringList arguments = original;
    const std::optional<QString> device = takeOption(arguments, QStringLiteral("--device"));
    const std::optional<QString> identifier = takeOption(arguments, QStringLiteral("--register"));
    const std::optional<QString> raw = takeOption(arguments, QStringLiteral("--raw"));
    const std::optional<QString> text = takeOption(arguments, QStringLiteral("--text"));
    const std::optional<QString> locale = takeOption(arguments, QStringLiteral("--locale"));
    const QStringList assignments = takeRepeatedOption(arguments, QStringLiteral("--set"));
    rejectUnknownOptions(arguments);
    // The options have all been taken out already, so anything left is a stray operand.
    if (!arguments.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument ") + arguments.first()};
    if (!device || !identifier)
        throw UsageError{QStringLiteral("format needs --device FILE.kdd and --register ID")};
    // Giving neither option is allowed only for a virtual register, which is checked further down.
    if (raw && text)
        throw UsageError{QStringLiteral("give either --raw or --text, not both")};

    // The default locale is set before the description is loaded and before any conversion, so
    // conversions that use the default QLocale follow it.
    if (locale)
        QLocale::setDefault(QLocale(*locale));
    useDescriptionFile(*device, assignments);

    try {
        // The --text path parses the text into a raw value, prints it and returns without
        // composing or formatting anything.
        if (text) {
            const qint64 value = TextToRegisterValue(*identifier, *text);
            std::printf("%lld\n", static_cast<long long>(value));
            return 0;
        }
        if (raw) {
            // The raw number becomes the register's current value, which RegisterValueToText then
            // formats.
            SetRegisterValue(*identifier, parseInteger(*raw, QStringLiteral("--raw")));
        } else if (!dynamic_cast<const VirtualRegister*>(FindRegister(*identifier).get())) {
            throw UsageError{QStringLiteral("give --raw N or --text T (only a virtual register is composed "
                                            "from the values given with --set)")};
        } else {
            // The value is composed from the component values given with --set, for example a
            // register built from two parts.
            ComposeVirtualValue(*identifier);
        }
        printLine(RegisterValueToText(*identifier));
        return 0;
    } catch (const ConversionError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
    } catch (const ExpressionError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
    }
    // This is reached only after one of the two handlers has printed its message.
    return 1;
}
