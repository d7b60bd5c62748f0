// Hand-built registers and devices for the formatting and write-rule tests,
// and a fixture that makes a device current and sets the regional format.
#pragma once

#include "DeviceModel.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// The second information field is the identifier with "_M" appended, so it never equals the
// identifier, and the address defaults to 0.
inline Ptr<PhysicalRegister> MakePhysical(const QString& uniqueIdentifier, quint16 address = 0) {
    auto reg = std::make_shared<PhysicalRegister>();
    reg->Information =
        std::make_shared<PhysicalInformation>(uniqueIdentifier, uniqueIdentifier + "_M", "", "", address);
    return reg;
}

// Each component name becomes one Concatenation paired with the expression "VALUE", in the order
// given; an empty list leaves Composition empty.
inline Ptr<VirtualRegister> MakeVirtual(const QString& uniqueIdentifier,
                                        std::initializer_list<QString> components) {
    auto reg = std::make_shared<VirtualRegister>();
    reg->Information =
        std::make_shared<VirtualInformation>(uniqueIdentifier, uniqueIdentifier + "_M", "", "");
    for (const QString& component : components)
        reg->Composition.append(
            std::make_shared<Concatenation>(Concatenation{component, Expression("VALUE")}));
    return reg;
}

// Replaces the whole type conversion at once, source type first, for example "int" to "hexa".
inline void SetTypes(Register& reg, const QString& sourceType, const QString& targetType) {
    reg.VisualFormatting.TypeConversion = TypeConversion{sourceType, targetType};
}

// Pairs are appended in the order given and duplicates are kept, so the first association for a
// value or text comes first in the list.
inline Ptr<Enumeration> MakeEnumeration(std::initializer_list<std::pair<QString, QString>> valuesAndTexts) {
    auto enumeration = std::make_shared<Enumeration>();
    for (const auto& [value, representation] : valuesAndTexts)
        enumeration->Associations.append(std::make_shared<Association>(Association{value, representation}));
    return enumeration;
}

// The registers go into the device in the order listed, which is the order any lookup over
// Registers.Registers sees them.
inline Device MakeDevice(std::initializer_list<Ptr<Register>> registers) {
    Device device;
    for (const auto& reg : registers)
        device.Registers.Registers.append(reg);
    return device;
}

// Empty value tables and device before and after every test, and the
// regional format restored afterwards.
class CurrentDeviceTest : public ::testing::Test {
protected:
    // The default locale is read before any test changes it, so TearDown can put it back whatever
    // the test chose.
    void SetUp() override {
        savedLocale_ = QLocale();
        ResetRegisterValues();
        SetCurrentDevice(Device());
    }
    // The value tables and device are emptied again so no value or register leaks into the next
    // test, and only then is the saved locale restored.
    void TearDown() override {
        ResetRegisterValues();
        SetCurrentDevice(Device());
        QLocale::setDefault(savedLocale_);
    }

    // English (United States) writes a dot as decimal separator.
    static void UseDotLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Portuguese (Brazil) writes a comma as decimal separator and a dot for grouping.
    static void UseCommaLocale() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

private:
    QLocale savedLocale_;
};
