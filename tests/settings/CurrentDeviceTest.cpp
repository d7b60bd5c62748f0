// Setting the current device: its default password becomes the device
// password and the value last read from both protection registers.
#include "RegisterValues.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

Device deviceWithPassword(const QString& password) {
    Device device;
    device.DefaultPassword = password;
    device.About.ProductName = "K-200";
    device.Registers.ProtectionRegisters.Autentication = "PASSWORD";
    device.Registers.ProtectionRegisters.Personalization = "CUSTOM_PASSWORD";
    device.Registers.Registers << std::make_shared<Register>();
    return device;
}

class CurrentDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsForTesting();
        ResetRegisterValues();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(CurrentDevice, PasswordSeedsBothProtectionRegisters) {
    const Device device = deviceWithPassword("1234");
    SetCurrentDevice(device);

    EXPECT_EQ(GetDevicePassword(), "1234");
    for (const char* name : {"PASSWORD", "CUSTOM_PASSWORD"}) {
        EXPECT_EQ(GetReadValue(name), 1234) << name;
        EXPECT_EQ(GetRegisterValue(name), 1234) << name;
    }
    // A full copy, whose register list is the description's own.
    const Device current = GetCurrentDevice();
    EXPECT_EQ(current.About.ProductName, "K-200");
    ASSERT_EQ(current.Registers.Registers.size(), 1);
    EXPECT_EQ(current.Registers.Registers[0].get(), device.Registers.Registers[0].get());
}

TEST_F(CurrentDevice, WithoutPasswordNothingIsSeededAndTheOldPasswordGoes) {
    SetDevicePassword("5555");
    SetCurrentDevice(deviceWithPassword(""));

    EXPECT_EQ(GetDevicePassword(), "");
    EXPECT_TRUE(ReadValues().empty());
    EXPECT_TRUE(CurrentValues().empty());
}

TEST_F(CurrentDevice, PasswordThatIsNotANumberRaisesAfterTheDeviceIsTaken) {
    EXPECT_THROW(SetCurrentDevice(deviceWithPassword("12ab")), std::invalid_argument);

    // The description and its password were taken before the conversion.
    EXPECT_EQ(GetCurrentDevice().About.ProductName, "K-200");
    EXPECT_EQ(GetDevicePassword(), "12ab");
    EXPECT_TRUE(ReadValues().empty());
}

} // namespace
