// Composing virtual registers from their components in groups of four
// digits, and splitting them again.
#include "VirtualRegisters.h"
#include "ConversionError.h"
#include "FormattingTestDevice.h"
#include "ValueFormatting.h"

#include <gtest/gtest.h>

namespace {

// HR_DATE is composed of HR_MONTH and then HR_YEAR, and all three use int/int. Tests change the
// types through the kept pointers; the registers are shared with the device, so no new device is
// needed.
class VirtualRegistersTest : public CurrentDeviceTest {
protected:
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        month_ = MakePhysical("HR_MONTH", 1);
        year_ = MakePhysical("HR_YEAR", 2);
        date_ = MakeVirtual("HR_DATE", {"HR_MONTH", "HR_YEAR"});
        // The explicit Ptr<Register> conversions give the braced list a single element type.
        for (const auto& reg : {Ptr<Register>(month_), Ptr<Register>(year_), Ptr<Register>(date_)})
            SetTypes(*reg, "int", "int");
        SetCurrentDevice(MakeDevice({month_, year_, date_}));
    }

    // Sets both components before composing, because ComposeVirtualValue reads their stored values
    // and writes the result into HR_DATE.
    static qint64 Composed(qint64 month, qint64 year) {
        SetRegisterValue("HR_MONTH", month);
        SetRegisterValue("HR_YEAR", year);
        ComposeVirtualValue("HR_DATE");
        return GetRegisterValue("HR_DATE");
    }

    Ptr<PhysicalRegister> month_;
    Ptr<PhysicalRegister> year_;
    Ptr<VirtualRegister> date_;
};

TEST_F(VirtualRegistersTest, ComponentsComposeInGroupsOfFourDigits) {
    // The first component fills the rightmost four digits. 12 and 2019 give 2019 followed by 0012.
    EXPECT_EQ(Composed(12, 2019), 20190012);
    EXPECT_EQ(Composed(1, 0), 1);
    EXPECT_EQ(Composed(-5, 7), 70005); // the minus sign is dropped
    // A component of more than four digits is kept whole and shifts the rest.
    EXPECT_EQ(Composed(12345, 1), 112345);
    EXPECT_EQ(RegisterValueToText("HR_DATE"), "112345");
}

TEST_F(VirtualRegistersTest, ComponentsContributeTheirShownNumber) {
    // BCD 0x12 shows as 12; hexadecimal 0x1A shows with a letter, so its raw
    // value 26 is used.
    SetTypes(*month_, "int", "BCD");
    SetTypes(*year_, "int", "hexa");
    EXPECT_EQ(Composed(0x12, 0x1A), 260012);
}

TEST_F(VirtualRegistersTest, AnUnknownComponentMakesTheValueUnknown) {
    // HR_MONTH is never set, so the earlier value 5 of HR_DATE is overwritten with UnknownValue.
    SetRegisterValue("HR_DATE", 5);
    SetRegisterValue("HR_YEAR", 2019);
    ComposeVirtualValue("HR_DATE");
    EXPECT_EQ(GetRegisterValue("HR_DATE"), UnknownValue);
    EXPECT_EQ(RegisterValueToText("HR_DATE"), "");
}

TEST_F(VirtualRegistersTest, ComposedDigitsBeyondSixtyFourBitsFail) {
    SetRegisterValue("HR_MONTH", 1);
    // The year's eighteen digits and the month's four make twenty-two decimal digits, which is
    // more than qint64 holds.
    SetRegisterValue("HR_YEAR", 999999999999999999);
    EXPECT_THROW(ComposeVirtualValue("HR_DATE"), ConversionError);
}

// Composing a physical register, a virtual one with no components, or an unknown name writes
// nothing. Earlier values stay, and HR_NOWHERE stays unknown.
TEST_F(VirtualRegistersTest, PhysicalRegistersAndEmptyCompositionsAreLeftAlone) {
    auto empty = MakeVirtual("HR_EMPTY", {});
    SetCurrentDevice(MakeDevice({month_, year_, date_, empty}));
    SetRegisterValue("HR_MONTH", 3);
    SetRegisterValue("HR_EMPTY", 9);
    ComposeVirtualValue("HR_MONTH");
    ComposeVirtualValue("HR_EMPTY");
    ComposeVirtualValue("HR_NOWHERE");
    EXPECT_EQ(GetRegisterValue("HR_MONTH"), 3);
    EXPECT_EQ(GetRegisterValue("HR_EMPTY"), 9);
    EXPECT_EQ(GetRegisterValue("HR_NOWHERE"), UnknownValue);
}

TEST_F(VirtualRegistersTest, ComponentsOfTheListedVirtualRegistersInOrder) {
    auto time = MakeVirtual("HR_TIME", {"HR_MIN", "HR_HOUR", "HR_DAY"});
    SetCurrentDevice(MakeDevice({month_, year_, date_, time}));
    // Components are gathered in list order. HR_MONTH and HR_NOWHERE are not virtual registers of
    // the device, so they add nothing.
    EXPECT_EQ(IdentifiersOf(VirtualComponents(QStringList{"HR_TIME", "HR_MONTH", "HR_DATE", "HR_NOWHERE"})),
              (QStringList{"HR_MIN", "HR_HOUR", "HR_DAY", "HR_MONTH", "HR_YEAR"}));
    EXPECT_TRUE(VirtualComponents(QStringList{"HR_MONTH"}).isEmpty());
}

// The decimal digits are padded on the left to four per component, and only the leading four per
// component are used. The leftmost group goes to the last component. 112345 becomes 00112345,
// giving 2345 and 0011. 123456789 keeps 12345678, so the 9 is dropped. A minus sign is ignored.
TEST_F(VirtualRegistersTest, SplittingCutsGroupsFromTheLeft) {
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {20190012}), (QList<qint64>{12, 2019}));
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {112345}), (QList<qint64>{2345, 11}));
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {7}), (QList<qint64>{7, 0}));
    // Digits beyond the last group are ignored at the right end.
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {123456789}), (QList<qint64>{5678, 1234}));
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {-20190012}), (QList<qint64>{12, 2019}));
}

TEST_F(VirtualRegistersTest, SplittingFollowsTheOrderOfTheComponents) {
    auto time = MakeVirtual("HR_TIME", {"HR_MIN", "HR_HOUR"});
    SetCurrentDevice(MakeDevice({month_, year_, date_, time}));
    const RegisterIdentificationList list = IdentificationsOf({"HR_MONTH", "HR_TIME", "HR_DATE"});
    // Values pair with the list by position. The 7 of the physical HR_MONTH yields nothing, and
    // 130045 pads to 00130045, giving 45 and 13.
    EXPECT_EQ(SplitVirtualValue(list, {7, 130045, 20190012}), (QList<qint64>{45, 13, 12, 2019}));
    // Four components: HR_MIN, HR_HOUR, HR_MONTH and HR_YEAR.
    EXPECT_EQ(VirtualComponents(list).size(), 4);
}

TEST_F(VirtualRegistersTest, SplittingReadsTheValueByTheVirtualRegistersType) {
    // The decimal text of the value is read as hexadecimal: 20190012 becomes
    // 0x20190012 = 538509330, cut into 5385 and 0933.
    SetTypes(*date_, "int", "hexa");
    // 538509330 has nine digits, so its leading eight, 53850933, give 0933 for the month and 5385
    // for the year.
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {20190012}), (QList<qint64>{933, 5385}));
}

TEST_F(VirtualRegistersTest, ComposeAndSplitAreInverse) {
    const qint64 composed = Composed(31, 1999);
    EXPECT_EQ(SplitVirtualValue(QStringList{"HR_DATE"}, {composed}), (QList<qint64>{31, 1999}));
}

} // namespace
