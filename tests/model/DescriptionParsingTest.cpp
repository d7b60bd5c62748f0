// How description documents are parsed: an element's first text kept in the
// element itself must read exactly as the text node it stands for, documents
// where that would lose a node are parsed the plain way, and the file loader
// gives what reading the same bytes from memory gives, in whatever encoding
// and with whatever entities of its own the author wrote the file.
#include "DescriptionTestSupport.h"
#include "InterfaceReader.h"
#include "XmlValueAccess.h"

#include <QDir>
#include <QStringConverter>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Everything a reader can see of a place and of what lies below it.
// (Built with a stream: g++ 12 warns wrongly on chains of string +.)
std::string viewOf(const DescriptionNode& place) {
    std::string buffer;
    std::ostringstream view;
    view << place.path().toStdString() << " text='" << place.ownText(buffer) << "'"
         << (place.hasChildNodes() ? " has children" : " no children") << " entries=" << place.entryCount()
         << " first=" << place.firstChildNode().path().toStdString();
    try {
        view << " version=" << place.versionAttribute();
    } catch (const DescriptionReadError& error) {
        view << " (" << error.message().toStdString() << ")";
    }
    place.forEachEntry([&](const DescriptionNode& entry, int position) {
        view << "\n" << position << ": " << viewOf(entry);
    });
    return view.str();
}

std::string viewOfDocument(const char* text, unsigned int options) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text, options)) << text;
    const DescriptionNode root(document.document_element());
    std::ostringstream view;
    view << viewOf(root) << "\nE: " << viewOf(root.container("E"))
         << "\nmissing: " << viewOf(root.container("E").firstChildNode().container("Deeper"));
    return view.str();
}

TEST(DescriptionParsing, TextKeptInItsElementReadsAsItsTextNode) {
    const char* const documents[] = {
        "<R><E>a</E></R>",
        "<R><E>a<x/>b</E></R>",
        "<R><E><x>1</x> t <y/></E></R>",
        "<R><E><![CDATA[c]]>b</E></R>",
        "<R><E>a<![CDATA[<]]>b</E></R>",
        "<R><E>a<!--comment-->b</E></R>",
        "<R><E> a </E><E/><E></E></R>",
        "<R><E version=\"2\">x<F version=\"3\">y</F></E></R>",
        "<R>t<E>&lt;a&gt;</E>u</R>",
        "<R><E>&#65;<x>&#66;</x></E></R>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        ASSERT_TRUE(embeddingKeepsTextNodes(document));
        EXPECT_EQ(viewOfDocument(document, FastDescriptionParseOptions),
                  viewOfDocument(document, DescriptionParseOptions));
    }

    // And what that view is, for one of them.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<R><E>a<x/>b</E></R>", FastDescriptionParseOptions));
    const DescriptionNode element = DescriptionNode(document.document_element()).container("E");
    std::string buffer;
    EXPECT_EQ(element.ownText(buffer), "ab");
    std::ostringstream entries;
    element.forEachEntry([&](const DescriptionNode& entry, int) {
        entries << entry.path().toStdString() << "='" << entry.ownText(buffer) << "' ";
    });
    EXPECT_EQ(entries.str(), "R/E/#text='a' R/E/x='' R/E/#text='b' ");
    EXPECT_EQ(element.firstChildNode().firstChildNode().path(), "R/E/#text/*");
}

TEST(DescriptionParsing, DocumentsWhoseFirstTextReadsAsNothingAreParsedThePlainWay) {
    const struct {
        const char* document;
        bool embeddable;
    } cases[] = {
        {"<a>x</a>", true},
        {"<a>&#0;</a>", false},
        {"<a>&#x0;</a>", false},
        {"<a>&#00;x</a>", false},
        {"<a>&#X0;</a>", true},          // not a reference: "X" is no hexadecimal mark
        {"<a>&#4294967296;</a>", false}, // wraps around to 0 in 32 bits
        {"<a>&#0</a>", true},            // not closed: stays text
        {"<a>&#;</a>", true},
        {"<a>&#65;&amp;</a>", true},
        {"<a b=\"&#0;\"/>", false}, // anywhere in the document
    };
    for (const auto& entry : cases)
        EXPECT_EQ(embeddingKeepsTextNodes(entry.document), entry.embeddable) << entry.document;
    EXPECT_TRUE(embeddingKeepsTextNodes(std::string_view()));
    // A zero byte, which text in UTF-16 or UTF-32 always has.
    EXPECT_FALSE(embeddingKeepsTextNodes(std::string_view("<\0a\0/\0>\0", 8)));
}

class DescriptionLoading : public DataFolderTest {};

// The identification, names and statements of a description, as text.
std::string summaryOf(const Device& device) {
    const DeviceIdentification& id = device.Identification;
    std::ostringstream summary;
    summary << id.DeviceIdentifier << "/" << id.Version << "/" << id.HardwareVersion << "/"
            << id.FirmwareVersion << " " << device.About.ComercialName.toStdString();
    for (const Ptr<Register>& reg : device.Registers.Registers)
        summary << "\n"
                << uniqueIdentifierOf(*reg).toStdString() << " " << describe(reg->Constraints.Access.Writable)
                << " " << describe(reg->Constraints.Range.LowerLimit) << " "
                << reg->VisualFormatting.AffixAppend.Suffix.toStdString();
    return summary.str();
}

TEST_F(DescriptionLoading, FileInAnyEncodingReadsAsTheSameBytesFromMemory) {
    const QByteArray utf8 = descriptionFixture("current_format_complete.kdd");
    QString failure;
    const std::string expected = summaryOf(readDeviceDescriptionFromMemory(utf8, &failure));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(QString::fromUtf8(utf8).replace("UTF-8", "UTF-16"));
    writeDataFile("utf8.kdd", utf8);
    writeDataFile("utf16.kdd", utf16);
    for (const char* name : {"utf8.kdd", "utf16.kdd"}) {
        SCOPED_TRACE(name);
        const Device device = readDeviceDescription(dataFolder.filePath(name), &failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(summaryOf(device), expected);
    }
}

TEST_F(DescriptionLoading, TextEntryThatReadsAsNothingStaysAnEntry) {
    // The reference makes a text node of no text before the first entry: an
    // entry like any other, whose element text is empty.
    const QByteArray document = withReplaced(descriptionFixture("current_format_complete.kdd"),
                                             "<RegistersList>", "<RegistersList>&#0;");
    writeDataFile("reference_to_zero.kdd", document);
    QString fromFile;
    QString fromMemory;
    EXPECT_TRUE(
        isDefaultDevice(readDeviceDescription(dataFolder.filePath("reference_to_zero.kdd"), &fromFile)));
    EXPECT_TRUE(isDefaultDevice(readDeviceDescriptionFromMemory(document, &fromMemory)));
    EXPECT_TRUE(fromFile.endsWith("RegistersList/#text: empty")) << fromFile.toStdString();
    EXPECT_EQ(fromFile, fromMemory);
}

TEST_F(DescriptionLoading, DefaultStatementsAreSeparateObjectsPerField) {
    const Device device = readDeviceDescription(descriptionFixturePath("base_register_inheritance.kdd"));
    const Register& reg = registerNamed(device, "LATER");
    const Access& access = reg.Constraints.Access;
    EXPECT_EQ(describe(access.Writable), "Expression:true");
    EXPECT_EQ(describe(access.Displayable), "Expression:true");
    EXPECT_NE(access.Writable, access.Displayable);
    EXPECT_NE(reg.Constraints.Range.LowerLimit, reg.Constraints.Range.UpperLimit);
    // A change through one field leaves the others as they were.
    static_cast<Expression&>(*access.Writable).Text = "CHANGED";
    EXPECT_EQ(describe(access.Displayable), "Expression:true");
    EXPECT_EQ(describe(reg.Constraints.Range.LowerLimit), "Expression:true");
}

} // namespace

// Descriptions written on Windows come in its code page, and authors
// declare entities for texts they repeat: both read as written, from a file,
// from memory and in a folder pass. What cannot be decoded or expanded makes
// the file unreadable, with a reason that names it.
class AuthorsFiles : public DataFolderTest {
protected:
    // The complete fixture with its commercial name written as `name` (raw
    // bytes) under the given declaration and internal subset.
    static QByteArray description(const QByteArray& declaration, const QByteArray& subset,
                                  const QByteArray& name) {
        QByteArray document =
            withReplaced(descriptionFixture("current_format_complete.kdd"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", declaration + subset);
        return withReplaced(document, "<ComercialName>Kelda Thermostat 120</ComercialName>",
                            "<ComercialName>" + name + "</ComercialName>");
    }
};

TEST_F(AuthorsFiles, CodePagesAndOwnEntitiesReadAsWritten) {
    ASSERT_TRUE(QDir(dataFolder.path()).mkpath(QStringLiteral("descriptors")));
    const QString written = QStringLiteral("Configuração €");
    const struct {
        const char* file;
        QByteArray document;
    } cases[] = {
        {"windows1252.kdd",
         description("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "", "Configura\xE7\xE3o \x80")},
        {"latin9.kdd",
         description("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", "", "Configura\xE7\xE3o \xA4")},
        {"entity.kdd",
         description("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                     "\n<!DOCTYPE Device [ <!ENTITY euro \"€\"> <!ENTITY name \"Configuração &euro;\"> ]>",
                     "&name;")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeDataFile(QStringLiteral("descriptors/") + QLatin1String(c.file), c.document);
        QString failure;
        EXPECT_EQ(readDeviceDescription(
                      dataFolder.filePath(QStringLiteral("descriptors/") + QLatin1String(c.file)), &failure)
                      .About.ComercialName,
                  written);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(readDeviceDescriptionFromMemory(c.document, &failure).About.ComercialName, written);
    }
    const QList<Device> folder = readAllDeviceDescriptions();
    ASSERT_EQ(folder.size(), 3);
    for (const Device& device : folder)
        EXPECT_EQ(device.About.ComercialName, written);

    QByteArray interface;
    {
        QFile file(QStringLiteral(VANTREL_FIXTURES_DIR "/interfaces/version2_complete.kid"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        interface = file.readAll()
                        .replace("encoding=\"UTF-8\"", "encoding=\"windows-1252\"")
                        .replace("<ExpandedName>Entrada</ExpandedName>",
                                 "<ExpandedName>Configura\xE7\xE3o \x80</ExpandedName>");
    }
    writeDataFile(QStringLiteral("descriptors/windows1252.kid"), interface);
    QString failure;
    const InterfaceStructure structure = readInterfaceDescription(
        dataFolder.filePath(QStringLiteral("descriptors/windows1252.kid")), &failure);
    EXPECT_EQ(failure, "");
    ASSERT_FALSE(structure.Categories.isEmpty());
    EXPECT_EQ(structure.Categories.first()->CategoryInformation.ExpandedName, written);
}

TEST_F(AuthorsFiles, WhatCannotBeDecodedOrExpandedIsAnErrorNamingTheFile) {
    QByteArray bomb = "\n<!DOCTYPE Device [ <!ENTITY a "
                      "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    for (char level = 'b'; level <= 'h'; ++level) {
        bomb += QByteArray("<!ENTITY ") + level + " \"";
        for (int i = 0; i < 10; ++i)
            bomb += QByteArray("&") + char(level - 1) + ";";
        bomb += "\">";
    }
    bomb += "]>";
    const struct {
        const char* file;
        QByteArray document;
        const char* reason;
    } cases[] = {
        {"undeclared_code_page.kdd", description("<?xml version=\"1.0\"?>", "", "Configura\xE7\xE3o"),
         "undeclared_code_page.kdd: byte 0xE7 on line"},
        {"unknown_encoding.kdd", description("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", "", "x"),
         "unknown_encoding.kdd: the encoding \"KOI8-R\" is not one the program reads"},
        {"entity_bomb.kdd", description("<?xml version=\"1.0\"?>", bomb, "&h;"),
         "entity_bomb.kdd: its entities expand to more than 8 MiB"},
        {"external_entity.kdd",
         description("<?xml version=\"1.0\"?>", "<!DOCTYPE Device [<!ENTITY e SYSTEM \"/etc/hostname\">]>",
                     "&e;"),
         "external_entity.kdd: the entity &e; is declared as an external file, which is never read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeDataFile(QLatin1String(c.file), c.document);
        QString failure;
        EXPECT_TRUE(
            isDefaultDevice(readDeviceDescription(dataFolder.filePath(QLatin1String(c.file)), &failure)));
        EXPECT_TRUE(failure.startsWith(QLatin1String(c.reason))) << failure.toStdString();
    }
}
