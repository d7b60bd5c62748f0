// The objects of a folder pass share an arena that lives as long as any of
// them does, whatever the order in which they are released.
#include "DescriptionArena.h"
#include "DescriptionTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(DescriptionArena, ObjectsKeepTheArenaAliveAndAreAligned) {
    DescriptionArena* arena = DescriptionArena::create();
    PtrList<Statement> statements;
    // Enough objects for several blocks, and one larger than a block.
    for (int i = 0; i < 50000; ++i) {
        statements.append(makeShared<Expression>(arena, QStringLiteral("VALUE * %1").arg(i)));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(statements.last().get()) % alignof(Expression), 0u);
    }
    auto large = makeShared<std::array<char, 3 * 1024 * 1024>>(arena);
    large->fill('x');
    arena->release(); // the objects still hold it
    EXPECT_EQ(statements[49999]->text(), "VALUE * 49999");
    EXPECT_EQ((*large)[3 * 1024 * 1024 - 1], 'x');
    Ptr<Statement> last = statements[12345];
    statements.clear();
    large.reset();
    EXPECT_EQ(last->text(), "VALUE * 12345");
}

class ArenaOfAFolder : public DataFolderTest {};

TEST_F(ArenaOfAFolder, ARegisterOutlivesItsDescriptionAndThePass) {
    ASSERT_TRUE(QDir(dataFolder.path()).mkdir("descriptors"));
    writeDataFile("descriptors/a.kdd", descriptionFixture("base_register_inheritance.kdd"));
    writeDataFile("descriptors/b.kdd", descriptionFixture("current_format_complete.kdd"));
    Ptr<Register> kept;
    {
        const QList<Device> devices = readAllDeviceDescriptions();
        ASSERT_EQ(devices.size(), 2);
        kept = devices[1].Registers.Registers[0];
    }
    EXPECT_EQ(uniqueIdentifierOf(*kept), "HR_SETPOINT");
    EXPECT_EQ(describe(kept->Constraints.Access.Writable), "Expression:HR_LOCK = 0");
}

} // namespace
