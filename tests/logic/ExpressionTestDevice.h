// Registers and devices made by hand for the expression and statement
// tests, and a fixture that starts and ends every test with no current
// device and empty value tables.
#pragma once

#include "DeviceModel.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace expression_test {

inline Ptr<PhysicalRegister> Physical(const QString& uniqueIdentifier, quint16 address = 0) {
    auto reg = std::make_shared<PhysicalRegister>();
    reg->Information =
        std::make_shared<PhysicalInformation>(uniqueIdentifier, QString(), QString(), QString(), address);
    return reg;
}

inline Ptr<VirtualRegister> Virtual(const QString& uniqueIdentifier) {
    auto reg = std::make_shared<VirtualRegister>();
    reg->Information =
        std::make_shared<VirtualInformation>(uniqueIdentifier, QString(), QString(), QString());
    return reg;
}

inline Ptr<Expression> Expr(const QString& text) {
    return std::make_shared<Expression>(text);
}

inline Device DeviceWith(std::initializer_list<Ptr<Register>> registers) {
    Device device;
    for (const Ptr<Register>& reg : registers)
        device.Registers.Registers.append(reg);
    return device;
}

class LogicTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

private:
    static void Clear() {
        ResetRegisterValues();
        SetCurrentDevice(Device());
    }
};

} // namespace expression_test
