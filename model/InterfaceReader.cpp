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

#include "DataPaths.h"
#include "DescriptionFiles.h"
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

QString safeText(const pugi::xml_node& parent, const char* name) {
    std::string buffer;
    const std::string_view text = safeTextUtf8(parent, name, buffer);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A safe text converted to an integer, or nothing when it is not one.
std::optional<qint32> safeInteger(const pugi::xml_node& parent, const char* name) {
    std::string buffer;
    return parseDecimalInteger(safeTextUtf8(parent, name, buffer));
}

QString entryText(const pugi::xml_node& entry) {
    return DescriptionNode(entry).elementText();
}

PtrList<RegisterIdentification> readRegisterList(const pugi::xml_node& list) {
    PtrList<RegisterIdentification> registers;
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling())
        registers.append(std::make_shared<RegisterIdentification>(RegisterIdentification{entryText(entry)}));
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

Ptr<InterfaceScreen> readScreen(const pugi::xml_node& entry) {
    auto screen = std::make_shared<InterfaceScreen>();
    const pugi::xml_node information = entry.child("ScreenInformation");
    screen->ScreenInformation.UniqueIdentifier = safeText(information, "UniqueIdentifier");
    screen->ScreenInformation.ExpandedName = safeText(information, "ExpandedName");
    screen->ScreenInformation.Description = safeText(information, "Description");
    screen->Registers = readRegisterList(entry.child("Registers"));
    return screen;
}

Ptr<Category> readCategory(const pugi::xml_node& entry) {
    auto category = std::make_shared<Category>();
    const pugi::xml_node information = entry.child("CategoryInformation");
    category->CategoryInformation.UniqueIdentifier = safeText(information, "UniqueIdentifier");
    category->CategoryInformation.ExpandedName = safeText(information, "ExpandedName");
    category->CategoryInformation.Description = safeText(information, "Description");
    for (pugi::xml_node screen = entry.child("Screens").first_child(); screen; screen = screen.next_sibling())
        category->Screens.append(readScreen(screen));
    return category;
}

MonitoringScreen readMonitoring(const pugi::xml_node& monitoring) {
    MonitoringScreen result;
    result.RefreshInterval = safeInteger(monitoring, "RefreshInterval").value_or(NoRefreshInterval);
    result.Registers = readRegisterList(monitoring.child("Registers"));
    return result;
}

// Everything but the monitoring list, which only version 2 and later carry.
InterfaceStructure readInterfaceCommon(const pugi::xml_node& root) {
    InterfaceStructure result;
    result.Identification = readIdentification(root.child("Identification"));
    for (pugi::xml_node entry = root.child("Categories").first_child(); entry; entry = entry.next_sibling())
        result.Categories.append(readCategory(entry));
    if (const pugi::xml_node order = root.child("Order")) {
        for (pugi::xml_node entry = order.first_child(); entry; entry = entry.next_sibling())
            result.Order.append(std::make_shared<CategoryOrder>(CategoryOrder{entryText(entry)}));
    }
    return result;
}

InterfaceStructure readInterfaceV1(const pugi::xml_node& root) {
    return readInterfaceCommon(root);
}

InterfaceStructure readInterfaceV2(const pugi::xml_node& root) {
    InterfaceStructure result = readInterfaceCommon(root);
    result.Monitoring = readMonitoring(root.child("Monitoring"));
    return result;
}

// Reads a loaded document; a failure gives the default structure and its reason.
InterfaceStructure readInterfaceDocument(const pugi::xml_document& document, QString* failure) {
    try {
        const pugi::xml_node root = document.document_element();
        const qint32 version = DescriptionNode(root).versionAttribute();
        return version == 1 ? readInterfaceV1(root) : readInterfaceV2(root);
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
    pugi::xml_document document;
    InterfaceStructure result;
    if (loadDescriptionDocument(document, fileName, &problem))
        result = readInterfaceDocument(document, &problem);
    else
        problem = QFileInfo(fileName).fileName() + QStringLiteral(": ") + problem;
    if (failure)
        *failure = problem;
    return result;
}

QList<InterfaceStructure> readAllInterfaceDescriptionsIn(const QString& folder,
                                                         DescriptionFolderReport* report) {
    DescriptionFolderReport ignored;
    DescriptionFolderReport& out = report ? *report : ignored;
    QList<InterfaceStructure> interfaces;
    // The files are examined in two passes, one keeping the files that load
    // as XML with the root "Interface" and one reading the kept files in the
    // same order. Reading a description depends on nothing but its own
    // document, so each file is parsed once and read at once when it is kept:
    // the result is the same as two passes, at half the parsing.
    for (const QString& path : listDescriptionFiles(folder, QStringLiteral("kid"))) {
        const QString name = QFileInfo(path).fileName();
        pugi::xml_document document;
        if (!loadDescriptionDocument(document, path, nullptr) ||
            std::strcmp(document.document_element().name(), RootName) != 0) {
            out.filesSkipped.append(name);
            continue;
        }
        QString failure;
        interfaces.append(readInterfaceDocument(document, &failure));
        out.filesRead.append(name);
        if (!failure.isEmpty()) {
            out.filesFailed.append(name);
            out.failures.append(failure);
        }
    }
    return interfaces;
}

QList<InterfaceStructure> readAllInterfaceDescriptions(DescriptionFolderReport* report) {
    const std::filesystem::path folder = DataPaths::dataDirectory() / "descriptors";
    return readAllInterfaceDescriptionsIn(QFile::decodeName(QByteArray::fromStdString(folder.native())),
                                          report);
}
