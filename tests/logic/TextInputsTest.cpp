// Which values a register's shown text is computed from, and which of them
// are still unknown.
#include "TextInputs.h"
#include "FormattingTestDevice.h"

#include <gtest/gtest.h>

namespace {

// Inherits CurrentDeviceTest, so each test starts and ends with an empty device and value tables.
class TextInputsTest : public CurrentDeviceTest {};

// Inputs are the registers named in the transformation formula and the decimal exponent, then a
// virtual register's components in order. Names are matched regardless of case and reported as the
// device spells them. VALUE and numeric literals such as 1.5E2 are skipped. The reverse formula
// and access expressions do not count. HR_DPPO and HR_DPPOX are told apart.
TEST_F(TextInputsTest, FormulaExponentAndComponentsAreTheInputs) {
    auto shown = MakePhysical("HR_PV", 1);
    shown->VisualFormatting.ValueTransformation.TransformationFormulae =
        std::make_shared<Expression>("VALUE * hr_gain + 1.5E2 + HR_OFFSET");
    // Other statements do not make the text; a name inside a longer one is
    // no reference.
    shown->VisualFormatting.ValueTransformation.ReverseFormulae = std::make_shared<Expression>("HR_REVERSE");
    shown->Constraints.Access.Displayable = std::make_shared<Expression>("HR_MODE = 1");
    shown->VisualFormatting.ComplexRepresentation =
        std::make_shared<DecimalFormatting>("HR_DPPO + HR_DPPOX * 0");
    auto total = MakeVirtual("VR_TOTAL", {"HR_LOW", "HR_HIGH"});
    total->VisualFormatting.ComplexRepresentation = std::make_shared<DecimalFormatting>("HR_DPPO");
    SetCurrentDevice(MakeDevice({shown, MakePhysical("HR_GAIN", 2), MakePhysical("HR_OFFSET", 3),
                                 MakePhysical("HR_REVERSE", 4), MakePhysical("HR_MODE", 5),
                                 MakePhysical("HR_DPPO", 6), MakePhysical("HR_DPPOX", 7),
                                 MakePhysical("HR_LOW", 8), MakePhysical("HR_HIGH", 9), total}));

    EXPECT_EQ(TextInputs("HR_PV"), QStringList({"HR_GAIN", "HR_OFFSET", "HR_DPPO", "HR_DPPOX"}));
    EXPECT_EQ(TextInputs("VR_TOTAL"), QStringList({"HR_DPPO", "HR_LOW", "HR_HIGH"}));
    EXPECT_TRUE(TextInputs("HR_GAIN").isEmpty());
    // A register without such formatting, or one not in the device, has no inputs.
    EXPECT_TRUE(TextInputs("NO_SUCH_REGISTER").isEmpty());

    // Only inputs that still have no value remain in the unknown list, in the same order; setting
    // HR_HIGH leaves none for VR_TOTAL.
    SetRegisterValue("HR_GAIN", 2);
    SetRegisterValue("HR_DPPO", 1);
    SetRegisterValue("HR_LOW", 12);
    EXPECT_EQ(UnknownTextInputs("HR_PV"), QStringList({"HR_OFFSET", "HR_DPPOX"}));
    EXPECT_EQ(UnknownTextInputs("VR_TOTAL"), QStringList({"HR_HIGH"}));
    SetRegisterValue("HR_HIGH", 2019);
    EXPECT_TRUE(UnknownTextInputs("VR_TOTAL").isEmpty());
}

} // namespace
