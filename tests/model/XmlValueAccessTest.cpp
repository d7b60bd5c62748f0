// The value kinds of description files: numbers, booleans, text and paths.
#include "XmlValueAccess.h"

#include <gtest/gtest.h>

namespace {

// The text may have one optional sign, white space around it and leading zeros, and must lie
// within qint32. Hex, exponents, decimal points, inner spaces and repeated signs are rejected. The
// lowest value is written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
TEST(DescriptionValues, DecimalIntegers) {
    const struct {
        const char* text;
        std::optional<qint32> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {" \t42\r\n", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"4 2", std::nullopt},
        {"42x", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(parseDecimalInteger(entry.text), entry.value) << "'" << entry.text << "'";
}

// Besides true and false in any letter case, any decimal integer is accepted, with zero false and
// any other value true, so -7 reads as true. Partial words and hex are rejected.
TEST(DescriptionValues, Booleans) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"true", true},
        {"TRUE", true},
        {"tRuE", true},
        {"false", false},
        {"False", false},
        {"0", false},
        {"1", true},
        {"-7", true},
        {" true ", true},
        {"", std::nullopt},
        {"yes", std::nullopt},
        {"t", std::nullopt},
        {"truefalse", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(parseBoolean(entry.text), entry.value) << "'" << entry.text << "'";
}

// Only the value modulo 65536 is kept: 70000 - 65536 = 4464, and -1 wraps to 65535.
TEST(DescriptionValues, SixteenBitFieldsKeepTheLowBits) {
    EXPECT_EQ(toField16(65535), 65535);
    EXPECT_EQ(toField16(65536), 0);
    EXPECT_EQ(toField16(70000), 4464);
    EXPECT_EQ(toField16(-1), 65535);
    EXPECT_EQ(toField16(-2147483647 - 1), 0);
}

TEST(DescriptionNode, MissingPlacesKeepTheirPathAndReadAsEmpty) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<Root><A><B>1</B><B>x</B></A></Root>", DescriptionParseOptions));
    const DescriptionNode root(document.document_element());

    // Chaining from a missing container still yields a node that records the full path it would
    // have had.
    const DescriptionNode missing = root.container("Missing").container("Deeper");
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.path(), "Root/Missing/Deeper");
    EXPECT_EQ(missing.childText("Text"), "");
    EXPECT_FALSE(missing.optional("Any").has_value());
    EXPECT_FALSE(missing.hasChildNodes());
    // A required integer under a missing node throws, and the message is the path of the missing
    // value followed by ": missing".
    try {
        missing.integer("Number");
        FAIL() << "a missing integer is unreadable";
    } catch (const DescriptionReadError& error) {
        EXPECT_EQ(error.message(), "Root/Missing/Deeper/Number: missing");
    }

    int entries = 0;
    // The callback gets a position counted from 0, while the path shows the position counted from
    // 1 in brackets.
    root.container("A").forEachEntry([&](const DescriptionNode& entry, int position) {
        EXPECT_EQ(position, entries++);
        EXPECT_EQ(entry.path(), QStringLiteral("Root/A/B[%1]").arg(position + 1));
    });
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(root.container("A").integer("B"), 1);
    EXPECT_EQ(root.firstChildNode().firstChildNode().path(), "Root/A/B[1]");
    // Below the text node of B[1], the path shows "#text", and a further missing child shows "*".
    EXPECT_EQ(root.container("A").container("B").firstChildNode().firstChildNode().path(),
              "Root/A/B[1]/#text/*");
}

} // namespace
