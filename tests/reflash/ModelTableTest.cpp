// The model table's look-ups and version rules, including the places where
// the rule by model and the rule by port name deliberately differ.
#include "ModelTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace reflash;

// Checks the bootloader identifiers the version rules depend on. ModelTable ends with a null-named
// row just past the last entry of ModelRows, which excludes it.
TEST(ModelTable, HoldsTheRowsTheRulesNeed) {
    const std::pair<std::uint16_t, std::uint16_t> modelAndBootloader[] = {
        {99, 336}, {100, 352}, {512, 80}, {544, 128}, {129, 33}, {144, 64}, {48, 16},
    };
    for (const auto& [model, bootloader] : modelAndBootloader) {
        const ModelEntry* row = FindModel(model);
        ASSERT_NE(row, nullptr) << model;
        EXPECT_EQ(row->bootloaderIdentifier, bootloader) << model;
    }
    for (const std::uint16_t model : {2, 17, 65, 68, 69, 70, 85, 112, 577, 768})
        EXPECT_NE(FindModel(model), nullptr) << model;
    EXPECT_EQ(std::string(ModelName(48)).size(), 5u);
    EXPECT_EQ(ModelTable[ModelRows().size()].name, nullptr);
}

// Block size and address unit are divisors, so zero or any unit besides 1 and 2 is rejected.
TEST(ModelTable, EveryRowIsUsable) {
    std::set<std::uint16_t> models;
    for (const ModelEntry& row : ModelRows()) {
        EXPECT_TRUE(models.insert(row.modelIdentifier).second) << row.name;
        // The session divides by both; the HID packet holds at most 58 bytes.
        EXPECT_GT(row.blockSize, 0) << row.name;
        EXPECT_TRUE(row.addressUnit == 1 || row.addressUnit == 2) << row.name;
        if (!IsSerialModel(row.modelIdentifier)) {
            EXPECT_LE(row.blockSize, 58) << row.name;
        }
        // A name inside another would make the longer one unreachable by name.
        for (const ModelEntry& other : ModelRows()) {
            // A row is skipped against itself, since every name contains itself.
            if (&other != &row) {
                EXPECT_EQ(std::string(other.name).find(row.name), std::string::npos)
                    << row.name << " in " << other.name;
            }
        }
    }
}

TEST(ModelTable, SerialModelsAreExactlyTheSix) {
    std::set<std::uint16_t> serial;
    for (const ModelEntry& row : ModelRows())
        if (IsSerialModel(row.modelIdentifier))
            serial.insert(row.modelIdentifier);
    EXPECT_EQ(serial, (std::set<std::uint16_t>{99, 100, 512, 544, 577, 768}));
}

// The search looks for a table name inside the text, case-sensitively: "KM-80" contains no full
// name and so gives 0, as does empty text.
TEST(ModelTable, ModelFromNameFindsTheNameInsideATextByteExactly) {
    EXPECT_EQ(ModelFromName("KM-800"), 800);
    EXPECT_EQ(ModelFromName("Indicator KM-800 rev. B"), 800);
    EXPECT_EQ(ModelFromName("USB Serial (KP-199)"), 99);
    EXPECT_EQ(ModelFromName("km-800"), 0);
    EXPECT_EQ(ModelFromName("KM-80"), 0);
    EXPECT_EQ(ModelFromName(""), 0);
    // Two names in one text: the earlier row wins.
    EXPECT_EQ(ModelFromName("KH-768 and KT-102"), 2);
}

// Identifier 48 maps to model 800, not 48; model 48 has identifier 16. Unknown identifiers, zero
// included, give 0.
TEST(ModelTable, ModelFromBootloaderTakesTheFixedPairsFirst) {
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {4, 69},   {9, 69},   {8, 65},  {17, 65},  {24, 2},    {39, 2},   {32, 17},
        {40, 17},  {35, 68},  {52, 68}, {336, 99}, {352, 100}, {80, 512}, {128, 544},
        {33, 129}, {64, 144}, {16, 48}, {48, 800}, {0, 0},     {9999, 0},
    };
    for (const auto& [bootloader, model] : cases)
        EXPECT_EQ(ModelFromBootloader(bootloader), model) << bootloader;
}

// Model 1 is not in the table, so every column comes back null or zero.
TEST(ModelTable, ColumnsOfAnUnknownModelAreEmpty) {
    EXPECT_EQ(ModelName(1), nullptr);
    EXPECT_EQ(ModelFrameAddress(1), 0);
    EXPECT_EQ(ModelApplicationStart(1), 0u);
    EXPECT_EQ(ModelBlockSize(1), 0);
    EXPECT_EQ(ModelAddressUnit(1), 0);
    EXPECT_STREQ(ModelName(768), "KH-768");
    EXPECT_EQ(ModelFrameAddress(768), 7);
    EXPECT_EQ(ModelFrameAddress(99), 246);
    EXPECT_EQ(ModelApplicationStart(65), 0x1D10u);
    EXPECT_EQ(ModelBlockSize(512), 192);
    EXPECT_EQ(ModelAddressUnit(800), 2);
}

struct VersionRuleCase {
    std::uint16_t model;
    std::uint16_t version;
    std::uint16_t byModel;    // ExpectedBootloader
    std::uint16_t byPortName; // ExpectedBootloaderByPortName with the model's name
};

// The two rules disagree only for 65 v114, 70 v201, 85 v250 and 112 v101. Text that names no model
// gives 0.
TEST(ModelTable, ExpectedBootloaderFollowsTheVersionRules) {
    const VersionRuleCase cases[] = {
        {2, 300, 24, 24},  {2, 301, 39, 39},    {17, 300, 32, 32}, {17, 301, 40, 40}, {65, 112, 8, 8},
        {65, 113, 17, 17}, {65, 114, 8, 17},    {68, 209, 35, 35}, {68, 210, 52, 52}, {69, 200, 4, 4},
        {69, 201, 9, 9},   {70, 201, 4, 9},     {70, 200, 4, 4},   {85, 250, 4, 9},   {112, 100, 3, 3},
        {112, 101, 21, 3}, {99, 500, 336, 336}, {800, 0, 48, 48},
    };
    for (const VersionRuleCase& c : cases) {
        EXPECT_EQ(ExpectedBootloader(c.model, c.version), c.byModel) << c.model << " v" << c.version;
        // The port name wraps the model's name in other text, so this rule relies on
        // ModelFromName's search; each case model must therefore be in the table.
        const std::string portName = std::string("USB-Serial ") + ModelName(c.model) + " (COM7)";
        EXPECT_EQ(ExpectedBootloaderByPortName(portName, c.version), c.byPortName)
            << c.model << " v" << c.version;
    }
    EXPECT_EQ(ExpectedBootloader(1, 100), 0);
    EXPECT_EQ(ExpectedBootloaderByPortName("FT232R USB UART", 100), 0);
    EXPECT_EQ(ExpectedBootloaderByPortName("", 100), 0);
}
