// Feeds arbitrary bytes to the configuration file reader and takes what it
// read onto the batch page's core, as opening a file for a batch does: every
// key, however odd, becomes a value-table entry and a register look-up;
// nothing may crash, hang or show undefined behaviour.
#include "BatchConfiguration.h"
#include "ConfigurationFile.h"
#include "DeviceModel.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

// A small device with a writable register, one writable by another's value
// and an access password, so that loading takes the interesting paths.
void setUpDevice() {
    Device device;
    const auto add = [&device](const char* identifier, const char* writable) {
        auto reg = std::make_shared<PhysicalRegister>();
        reg->Information = std::make_shared<PhysicalInformation>(identifier, identifier, "", "", 0);
        reg->Constraints.Access.Writable = std::make_shared<Expression>(QString::fromLatin1(writable));
        device.Registers.Registers.append(reg);
    };
    add("HR_TYPE", "TRUE");
    add("HR_RATE", "HR_TYPE = 1");
    add("HR_PASS", "TRUE");
    device.Registers.ProtectionRegisters.Autentication = QStringLiteral("HR_PASS");
    SetCurrentDevice(device);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (setUpDevice(), true);
    (void)ready;
    const ConfigurationFileContent content =
        ParseConfigurationText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (content.Registers.size() != content.Values.size())
        __builtin_trap();
    try {
        LoadBatchConfiguration(content.Registers, content.Values);
    } catch (const std::exception&) {
        // An expression failure is a reported error, not a fault.
    }
    ResetRegisterValues();
    return 0;
}
