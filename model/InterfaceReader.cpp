// Reads interface description files into InterfaceStructure.
//
// The value kinds are those of device descriptions (XmlValueAccess.h, which
// also says which nodes count as child nodes: a comment is no entry of a
// list), plus two of this format's own:
//   safe text  - text of a named child; empty when it is missing, empty or not
//                a plain text element (one holding nothing but text); never
//                fails
//   entry text - element text of a list entry; a missing or empty entry makes
//                the file unreadable
#include "InterfaceReader.h"

#include "DescriptionArena.h"
#include "DescriptionFiles.h"
#include "FolderPass.h"
#include "TextPool.h"
#include "XmlValueAccess.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

const char* const RootName = "Interface";

// What the reading of one document shares: equal texts (see
// SharedTextPoolScope) and the arena of a folder pass (see
// DescriptionArenaScope), if any.
struct DocumentParts {
    DescriptionTexts texts;
    DescriptionArena* const arena = DescriptionArenaScope::activeArena();

    TextPool& pool() { return texts.pool(); }
    template <class T, class... Args> Ptr<T> make(Args&&... args) {
        return makeShared<T>(arena, std::forward<Args>(args)...);
    }
};

bool isPlainTextElement(const pugi::xml_node& node) {
    if (node.type() != pugi::node_element)
        return false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            return false;
    }
    return true;
}

// The UTF-8 text of a named child read as safe text; `buffer` holds it
// when it has to be assembled from several pieces.
std::string_view safeTextUtf8(const pugi::xml_node& parent, const char* name, std::string& buffer) {
    const pugi::xml_node child = parent.child(name);
    return isPlainTextElement(child) ? DescriptionNode(child).ownText(buffer) : std::string_view();
}

QString safeText(const pugi::xml_node& parent, const char* name, DocumentParts& parts) {
    std::string buffer;
    return parts.pool().text(safeTextUtf8(parent, name, buffer));
}

// A safe text converted to an integer, or nothing when it is not one.
std::optional<qint32> safeInteger(const pugi::xml_node& parent, const char* name) {
    std::string buffer;
    return parseDecimalInteger(safeTextUtf8(parent, name, buffer));
}

// The entries of a list (every child node, a text one too, see
// DescriptionNode::forEachEntry); `visit` gets each entry's place.
template <class Visit> void forEachEntryOf(const pugi::xml_node& list, Visit&& visit) {
    DescriptionNode(list).forEachEntry([&](const DescriptionNode& entry, int) { visit(entry); });
}

PtrList<RegisterIdentification> readRegisterList(const pugi::xml_node& list, DocumentParts& parts) {
    const DescriptionNode entries(list);
    PtrList<RegisterIdentification> registers;
    registers.reserve(entries.entryCount());
    entries.forEachEntry([&](const DescriptionNode& entry, int) {
        registers.append(
            parts.make<RegisterIdentification>(RegisterIdentification{entry.elementText(&parts.pool())}));
    });
    return registers;
}

InterfaceIdentification readIdentification(const pugi::xml_node& identification) {
    InterfaceIdentification result;
    result.Version = safeInteger(identification, "Version").value_or(0);

    // The four numbers count only together: one that does not convert makes
    // the description pair with nothing but an all-zero identification. They
    // are stored in 16 bits as the device reader stores its own.
    const pugi::xml_node device = identification.child("DeviceIdentification");
    const char* const names[] = {"DeviceIdentifier", "DeviceVersion", "DeviceHardwareVersion",
                                 "DeviceFirmwareVersion"};
    quint16 numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint32> value = safeInteger(device, names[i]);
        if (!value)
            return result;
        numbers[i] = toField16(*value);
    }
    result.DeviceIdentification.DeviceIdentifier = numbers[0];
    result.DeviceIdentification.Version = numbers[1];
    result.DeviceIdentification.HardwareVersion = numbers[2];
    result.DeviceIdentification.FirmwareVersion = numbers[3];
    return result;
}

Ptr<InterfaceScreen> readScreen(const pugi::xml_node& entry, DocumentParts& parts) {
    auto screen = parts.make<InterfaceScreen>();
    const pugi::xml_node information = entry.child("ScreenInformation");
    screen->ScreenInformation.UniqueIdentifier = safeText(information, "UniqueIdentifier", parts);
    screen->ScreenInformation.ExpandedName = safeText(information, "ExpandedName", parts);
    screen->ScreenInformation.Description = safeText(information, "Description", parts);
    screen->Registers = readRegisterList(entry.child("Registers"), parts);
    return screen;
}

Ptr<Category> readCategory(const pugi::xml_node& entry, DocumentParts& parts) {
    auto category = parts.make<Category>();
    const pugi::xml_node information = entry.child("CategoryInformation");
    category->CategoryInformation.UniqueIdentifier = safeText(information, "UniqueIdentifier", parts);
    category->CategoryInformation.ExpandedName = safeText(information, "ExpandedName", parts);
    category->CategoryInformation.Description = safeText(information, "Description", parts);
    // A text entry has no children: looking into it finds nothing, as into null.
    forEachEntryOf(entry.child("Screens"), [&](const DescriptionNode& screen) {
        category->Screens.append(readScreen(screen.xmlNodeOrNull(), parts));
    });
    return category;
}

MonitoringScreen readMonitoring(const pugi::xml_node& monitoring, DocumentParts& parts) {
    MonitoringScreen result;
    result.RefreshInterval = safeInteger(monitoring, "RefreshInterval").value_or(NoRefreshInterval);
    result.Registers = readRegisterList(monitoring.child("Registers"), parts);
    return result;
}

// Everything but the monitoring list, which only version 2 and later carry.
InterfaceStructure readInterfaceCommon(const pugi::xml_node& root, DocumentParts& parts) {
    InterfaceStructure result;
    result.Identification = readIdentification(root.child("Identification"));
    forEachEntryOf(root.child("Categories"), [&](const DescriptionNode& entry) {
        result.Categories.append(readCategory(entry.xmlNodeOrNull(), parts));
    });
    forEachEntryOf(root.child("Order"), [&](const DescriptionNode& entry) {
        result.Order.append(parts.make<CategoryOrder>(CategoryOrder{entry.elementText(&parts.pool())}));
    });
    return result;
}

InterfaceStructure readInterfaceV1(const pugi::xml_node& root, DocumentParts& parts) {
    return readInterfaceCommon(root, parts);
}

InterfaceStructure readInterfaceV2(const pugi::xml_node& root, DocumentParts& parts) {
    InterfaceStructure result = readInterfaceCommon(root, parts);
    result.Monitoring = readMonitoring(root.child("Monitoring"), parts);
    return result;
}

// Reads a loaded document; a failure gives the default structure and its reason.
InterfaceStructure readInterfaceDocument(const pugi::xml_document& document, QString* failure) {
    try {
        DocumentParts parts;
        const pugi::xml_node root = document.document_element();
        const qint32 version = DescriptionNode(root).versionAttribute();
        return version == 1 ? readInterfaceV1(root, parts) : readInterfaceV2(root, parts);
    } catch (const DescriptionReadError& error) {
        *failure = error.message();
    } catch (const std::exception& error) {
        *failure = QString::fromLocal8Bit(error.what());
    }
    return InterfaceStructure();
}

} // namespace

InterfaceStructure readInterfaceDescription(const QString& fileName, QString* failure) {
    QString problem;
    DescriptionDocumentLoader loader;
    InterfaceStructure result;
    if (loader.load(fileName, &problem))
        result = readInterfaceDocument(loader.document(), &problem);
    else
        problem = QFileInfo(fileName).fileName() + QStringLiteral(": ") + problem;
    if (failure)
        *failure = problem;
    return result;
}

namespace {

QList<InterfaceStructure> readInterfaceFiles(const QStringList& paths, DescriptionFolderReport* report) {
    // The files are examined in two passes, one keeping the files that load
    // as XML with the root "Interface" and one reading the kept files in the
    // same order. Reading a description depends on nothing but its own
    // document, so each file is parsed once and read at once when it is kept:
    // the result is the same as two passes, at half the parsing.
    struct LaneState {
        SharedTextPoolScope sharedTexts;
        DescriptionArenaScope sharedArena;
    };
    return readFolderInLanes<InterfaceStructure, LaneState>(paths, RootName, report, readInterfaceDocument);
}

} // namespace

QList<InterfaceStructure> readAllInterfaceDescriptionsIn(const QString& folder,
                                                         DescriptionFolderReport* report) {
    return readInterfaceFiles(listDescriptionFiles(folder, QStringLiteral("kid")), report);
}

QList<InterfaceStructure> readAllInterfaceDescriptions(DescriptionFolderReport* report) {
    return readInterfaceFiles(listDescriptionFiles(descriptionFolders(), QStringLiteral("kid")), report);
}
