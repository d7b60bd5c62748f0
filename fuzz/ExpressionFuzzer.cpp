// Feeds arbitrary text to the expression language: parsing, binding and
// evaluation must end in a value or an ExpressionError, never in a crash,
// a hang or undefined behaviour. The first bytes choose the value of VALUE
// and a few registers of the current device, so that names bind as well.
#include "DeviceModel.h"
#include "Expressions.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void setUpDevice() {
    Device device;
    for (const char* identifier : {"HR_A", "hr_b", "HR_MODE", "VALUE", "Pi"}) {
        auto reg = std::make_shared<PhysicalRegister>();
        reg->Information = std::make_shared<PhysicalInformation>(identifier, "", "", "", 0);
        device.Registers.Registers.append(reg);
    }
    SetCurrentDevice(device);
    SetRegisterValue("HR_A", 5);
    SetRegisterValue("hr_b", -3);
    SetRegisterValue("VALUE", UnknownValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUpDevice(), SeedExpressionRandom(1), true);
    (void)ready;
    qint64 value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    SetRegisterValue("HR_MODE", value);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        EvaluateExpression(Expression(text), value);
    } catch (const ExpressionError&) {
    }
    return 0;
}
