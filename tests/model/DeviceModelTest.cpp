/*
 * Checks the model types on their own, with no reading: the defaults of DeviceIdentification and
 * its ordering, the printed text of each statement class, and the default objects a Register
 * starts with. Statements are held by shared pointer, so copying an access block or a whole Device
 * copies pointers, and a change made through one copy shows through the others.
 */
#include "DeviceModel.h"

#include <gtest/gtest.h>

#include <map>

TEST(DeviceIdentification, DefaultsAndOrderingByIdentifierAlone) {
    DeviceIdentification defaults;
    EXPECT_EQ(defaults.SpecialFontName, "LiquidCrystalKelda");
    EXPECT_EQ(defaults.DeviceIdentifier + defaults.Version + defaults.HardwareVersion + defaults.FirmwareVersion, 0);

    // low has larger values than high in every later field, yet sorts first because only the first
    // field is compared: 1 against 65535.
    DeviceIdentification low{1, 9, 9, 9, "A"};
    DeviceIdentification high{65535, 0, 0, 0, "B"};
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);

    // Only the identifier orders: versions do not, so equal keys keep insertion order.
    std::multimap<DeviceIdentification, int> map;
    map.insert({DeviceIdentification{7, 3, 1, 1, {}}, 1});
    map.insert({DeviceIdentification{7, 1, 2, 2, {}}, 2});
    map.insert({DeviceIdentification{7, 2, 3, 3, {}}, 3});
    // A multimap keeps equivalent keys in insertion order, so reading back 1, 2, 3 shows the three
    // keys compared equal; ordered by the second field they would read 2, 3, 1.
    std::vector<int> order;
    for (const auto& [key, value] : map)
        order.push_back(value);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Statement, PrintableForms) {
    EXPECT_EQ(Statement().text(), "");
    EXPECT_EQ(Conditional().text(), "");
    EXPECT_EQ(Expression("A + 1").text(), "A + 1");

    IfConditional ifStatement(Expression("X > 1"), std::make_shared<Expression>("1"), std::make_shared<Statement>());
    // The if form starts with a newline and puts THEN and ELSE on tab-indented lines; an empty
    // Statement as the else branch prints nothing after "ELSE ".
    EXPECT_EQ(ifStatement.text(), "\n IF X > 1\n\t THEN 1\n\t ELSE ");

    SwitchConditional switchStatement(
        Expression("MODE"), std::make_shared<Expression>("9"),
        {std::make_shared<Case>(Case{"0", std::make_shared<Expression>("TRUE")}),
         std::make_shared<Case>(Case{"1", std::make_shared<Statement>()})});
    // Cases print in list order and the default comes last, though it is passed to the constructor
    // before them.
    EXPECT_EQ(switchStatement.text(), "\n SWITCH MODE\n\t CASE 0 : TRUE\n\t CASE 1 : \n\t DEFAULT: 9");
}

TEST(Register, DefaultsAreEmptyStatementsAndNoRules) {
    Register plain;
    EXPECT_EQ(plain.information(), nullptr);
    for (const Ptr<Statement>& statement :
         {plain.Constraints.Access.Writable, plain.Constraints.Access.Displayable, plain.Constraints.Access.Dynamic,
          plain.Constraints.Range.LowerLimit, plain.Constraints.Range.UpperLimit}) {
        ASSERT_TRUE(statement);
        // typeid of the dereferenced pointer gives the dynamic type, so an Expression or any other
        // subclass here would fail.
        EXPECT_EQ(typeid(*statement), typeid(Statement));
    }
    EXPECT_EQ(typeid(*plain.SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
    EXPECT_EQ(typeid(*plain.SpecialDependency.AfterWriteRules), typeid(AfterWriteRule));
    EXPECT_EQ(typeid(*plain.VisualFormatting.ComplexRepresentation), typeid(ComplexRepresentation));

    Concatenation part;
    EXPECT_EQ(part.Expression.Text, "VALUE");
}

TEST(Register, CopiesShareStatementObjects) {
    auto base = std::make_shared<PhysicalRegister>();
    base->Information->UniqueIdentifier = "HR_BASE";
    base->Constraints.Access.Writable = std::make_shared<Expression>("TRUE");

    PhysicalRegister heir;
    heir.Constraints.Access = base->Constraints.Access;
    // Assigning Access copies its pointers, so heir and base hold one Expression and the change
    // below shows through heir.
    EXPECT_EQ(heir.Constraints.Access.Writable.get(), base->Constraints.Access.Writable.get());
    static_cast<Expression&>(*base->Constraints.Access.Writable).Text = "FALSE";
    EXPECT_EQ(heir.Constraints.Access.Writable->text(), "FALSE");

    Device device;
    device.Registers.Registers.append(base);
    Device copy = device;
    EXPECT_EQ(copy.Registers.Registers.first().get(), base.get());
    EXPECT_EQ(uniqueIdentifierOf(*copy.Registers.Registers.first()), "HR_BASE");
}
