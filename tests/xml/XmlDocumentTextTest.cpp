// XML files as authors write them: every encoding the program reads comes
// out as the text written, anything else is refused with the reason, and
// the entities a document declares itself are expanded within a bound.
#include "XmlDocumentText.h"
#include "XmlInternalEntities.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace std::string_literals;

// What a reader gets: the prepared document parsed, then the text of <a>
// and its attribute "t".
struct Parsed {
    // Empty on success. Otherwise it holds prepareXmlText's failure, or "parser: " followed by
    // pugixml's description, so a test shows which stage refused.
    std::string failure;
    std::string text;
    std::string attribute;
};

// Returns the first failure found. On success it returns the text of the root <a> and of its
// attribute t; a missing <a> or t gives empty strings from pugixml's null handles.
Parsed parse(const std::string& bytes) {
    const PreparedXml prepared = prepareXmlText(bytes);
    if (!prepared.ok())
        return {prepared.failure, {}, {}};
    // The view is read only within this call, while both bytes and prepared still exist.
    const std::string_view text = prepared.textOf(bytes);
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        return {std::string("parser: ") + result.description(), {}, {}};
    const pugi::xml_node a = document.child("a");
    return {{}, a.text().get(), a.attribute("t").value()};
}

// Writes each UTF-16 unit as two bytes, high byte first when bigEndian. The optional mark uses the
// same order. Example: u'<' gives "\x00<" big-endian and "<\x00" little-endian. Characters beyond
// 16 bits arrive already split into two units.
std::string utf16(const std::u16string& text, bool bigEndian, bool mark) {
    std::string bytes;
    if (mark)
        bytes += bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string utf32le(const std::u32string& text) {
    // The s suffix keeps the embedded NUL bytes, which a plain char literal would cut off.
    std::string bytes = "\xFF\xFE\0\0"s;
    for (const char32_t c : text)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((c >> shift) & 0xFF);
    return bytes;
}

// The expected result of most encoding cases. Cases whose encoding cannot hold all of it expect a
// shorter text.
const std::string written = "Configuração €"; // as UTF-8

struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST(XmlDocumentText, EveryEncodingReadsAsWritten) {
    const EncodingCase cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + written + "</a>", written},
        {"UTF-8 undeclared, with byte order mark", "\xEF\xBB\xBF<a>" + written + "</a>", written},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>Configura\xE7\xE3o \x80</a>",
         written},
        {"cp1252, quoted with apostrophes", "<?xml version='1.0' encoding='CP1252'?><a>\x93x\x94</a>",
         "\u201Cx\u201D"},
        {"ISO-8859-15", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>Configura\xE7\xE3o \xA4</a>",
         written},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a t=\"\xB0\">Configura\xE7\xE3o</a>",
         "Configuração"},
        {"latin1 alias", "<?xml version=\"1.0\" encoding=\"latin1\"?><a>\xE7</a>", "ç"},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>plain</a>", "plain"},
        {"UTF-16LE with mark",
         utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Configuração €</a>", false, true), written},
        {"UTF-16BE without mark", utf16(u"<a>Configuração € \U0001D11E</a>", true, false),
         written + " \U0001D11E"},
        {"UTF-32LE", utf32le(U"<a>Configuração €</a>"), written},
    };
    for (const EncodingCase& c : cases) {
        // SCOPED_TRACE adds the case name to any failure message.
        SCOPED_TRACE(c.name);
        const Parsed parsed = parse(c.bytes);
        EXPECT_EQ(parsed.failure, "");
        EXPECT_EQ(parsed.text, c.expected);
    }
    // Checked apart from the loop, which compares only element text, to show that attribute values
    // are converted too.
    EXPECT_EQ(parse("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a t=\"\xB0\">x</a>").attribute, "°");
}

TEST(XmlDocumentText, Utf8WithoutEntitiesIsLeftAsItIs) {
    // Three UTF-8 documents, none declaring an entity: plain text, a DOCTYPE without a subset plus
    // predefined and character references, and a subset with only an ELEMENT declaration. Each
    // must come back with rewritten false.
    for (const std::string& document :
         {"<a>" + written + "</a>", "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a>&amp;&#65;</a>"s,
          "<!DOCTYPE a [ <!ELEMENT a (#PCDATA)> ]><a/>"s}) {
        const PreparedXml prepared = prepareXmlText(document);
        EXPECT_TRUE(prepared.ok()) << prepared.failure;
        EXPECT_FALSE(prepared.rewritten) << document;
    }
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    // Must appear as a substring of failure; line is the expected failureLine, counted from 1.
    const char* reason; // part of the failure
    int line;
};

TEST(XmlDocumentText, TextThatIsNotInItsEncodingIsRefusedWithTheReason) {
    const RefusedCase cases[] = {
        {"an encoding the program does not read", "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><a/>",
         "the encoding \"EBCDIC-US\" is not one the program reads", 1},
        {"windows-1252 written, nothing declared", "<?xml version=\"1.0\"?>\n<a>Configura\xE7\xE3o</a>",
         "byte 0xE7 on line 2 is not UTF-8; a file in another encoding must say so", 2},
        {"overlong UTF-8", "<a>\xC0\xAF</a>", "byte 0xC0 on line 1 is not UTF-8", 1},
        {"UTF-8 cut short at the end", "<a/>\n\n\xE2\x82", "byte 0xE2 on line 3 is not UTF-8", 3},
        {"a UTF-16 surrogate in UTF-8", "<a>\xED\xA0\x80</a>", "byte 0xED on line 1", 1},
        {"a byte windows-1252 has no character for",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n\n<a>\x81</a>",
         "byte 0x81 on line 3 is no character of windows-1252", 3},
        {"US-ASCII with a letter beyond it", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>\xC3\xA7</a>",
         "is not US-ASCII", 1},
        {"UTF-16 declared on 8-bit text", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
         "declares the encoding \"UTF-16\" but its bytes are 8-bit text", 1},
        {"UTF-16 with a lone surrogate",
         utf16(u"<a>\n", false, true) + "\x00\xD8"s + utf16(u"x</a>", false, false),
         "not UTF-16 text on line 2", 2},
        {"UTF-16 with an odd byte at the end", utf16(u"<a/>", false, true) + "x", "not UTF-16 text on line 1",
         1},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedXml prepared = prepareXmlText(c.bytes);
        EXPECT_NE(prepared.failure.find(c.reason), std::string::npos) << prepared.failure;
        EXPECT_EQ(prepared.failureLine, c.line);
    }
}

struct EntityCase {
    const char* name;
    std::string document;
    const char* text;
    const char* attribute;
};

TEST(XmlDocumentText, EntitiesOfTheInternalSubsetAreExpanded) {
    const std::string subset = "<?xml version=\"1.0\"?>\n<!-- before -->\n<!DOCTYPE a [\n"
                               "  <!ENTITY deg \"°\">\n"
                               "  <!ENTITY unit 'x &deg;C'>\n"
                               "  <!ENTITY deg \"not this one: the first declaration binds\">\n"
                               "  <!ENTITY bold \"<b>in</b>\">\n"
                               "  <!ENTITY % parameter \"ignored\">\n"
                               "  <!ATTLIST a t CDATA \"[&deg;]>\">\n"
                               "  <!-- <!ENTITY commented \"no\"> -->\n"
                               "  <?pi ]> ?>\n"
                               "]>\n";
    // "holding markup" expects empty text because &bold; becomes a <b> child, leaving <a> with no
    // text of its own. The CDATA case expects the CDATA contents, since pugixml drops the comment.
    const EntityCase cases[] = {
        {"in text and attributes", subset + "<a t=\"&deg;\">12 &deg;C</a>", "12 °C", "°"},
        {"nested", subset + "<a>&unit;</a>", "x °C", ""},
        {"holding markup", subset + "<a>&bold;</a>", "", ""},
        {"left as written in comments and CDATA", subset + "<a><!-- &deg; --><![CDATA[&deg;]]></a>", "&deg;",
         ""},
        {"predefined, character references and undeclared ones untouched",
         subset + "<a>&lt;&#x20AC;&#8364;&other;</a>", "<€€&other;", ""},
        {"declared in a windows-1252 file",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><!DOCTYPE a [<!ENTITY e \"\x80\">]><a>&e;</a>",
         "€", ""},
    };
    for (const EntityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = parse(c.document);
        EXPECT_EQ(parsed.failure, "");
        EXPECT_EQ(parsed.text, c.text);
        EXPECT_EQ(parsed.attribute, c.attribute);
    }
    const PreparedXml markup = prepareXmlText(subset + "<a>&bold;</a>");
    // The expansion is put into the prepared text as markup, not as escaped characters.
    EXPECT_NE(markup.text.find("<a><b>in</b></a>"), std::string::npos);
}

TEST(XmlDocumentText, EntitiesThatCannotOrMayNotBeExpandedAreRefused) {
    std::string bomb = "<!DOCTYPE a [\n<!ENTITY l0 \"lollollollollollollollollollol\">\n";
    for (int level = 1; level <= 9; ++level)
        bomb += "<!ENTITY l" + std::to_string(level) + " \"" + [&] {
            std::string tens;
            for (int i = 0; i < 10; ++i)
                tens += "&l" + std::to_string(level - 1) + ";";
            return tens;
        }() + "\">\n";
    bomb += "]>\n<a>&l9;</a>";

    const std::string secret = ::testing::TempDir() + "/xml-external-entity.txt";
    // A real file exists at that path, so the refusal cannot come from a missing file.
    std::ofstream(secret) << "secret";
    const RefusedCase cases[] = {
        {"an entity bomb", bomb, "its entities expand to more than 8 MiB; the file is refused (line 13)", 13},
        {"an entity that refers to itself",
         "<!DOCTYPE a [<!ENTITY a \"x&b;\"><!ENTITY b \"&a;\">]>\n<a>&a;</a>",
         "the entity &a; refers to itself", 2},
        {"an external entity", "<!DOCTYPE a [<!ENTITY file SYSTEM \"file://" + secret + "\">]><a>&file;</a>",
         "the entity &file; is declared as an external file, which is never read", 1},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedXml prepared = prepareXmlText(c.bytes);
        EXPECT_NE(prepared.failure.find(c.reason), std::string::npos) << prepared.failure;
        EXPECT_EQ(prepared.failureLine, c.line);
        // A refused document leaves no partly expanded text.
        EXPECT_TRUE(prepared.text.empty());
    }

    // Up to the bound, expansion is allowed: 100,000 references of 20 bytes.
    std::string many = "<!DOCTYPE a [<!ENTITY e \"twenty bytes of text\">]><a>";
    for (int i = 0; i < 100000; ++i)
        many += "&e;";
    many += "</a>";
    // 100,000 references of 20 bytes give 2,000,000 bytes, below 8 MiB (8,388,608 bytes).
    EXPECT_TRUE(prepareXmlText(many).ok());
    // An external entity that is declared but never used harms nobody.
    EXPECT_EQ(parse("<!DOCTYPE a [<!ENTITY file SYSTEM \"/etc/passwd\">]><a>x</a>").text, "x");
}

} // namespace
