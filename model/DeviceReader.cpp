// Loading device description files: the folder passes, one file, the choice
// of reader by the root's "version", failure containment per file, and the
// list of registers read so far in which base registers are looked up.
#include "DeviceReader.h"

#include "DataPaths.h"
#include "DescriptionFiles.h"
#include "DeviceReaderParts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <new>

namespace {

// The first register read so far in the current file for each
// UniqueIdentifier: what a search of that list in reading order finds.
QHash<QString, Ptr<Register>>& registersReadSoFar() {
    static QHash<QString, Ptr<Register>> registers;
    return registers;
}

QString descriptorsFolder() {
    const std::filesystem::path folder = DataPaths::dataDirectory() / "descriptors";
    return QFile::decodeName(QByteArray::fromStdString(folder.native()));
}

// Reads a loaded document; any failure gives the default Device and its reason.
Device readLoadedDescription(const pugi::xml_document& document, QString* failure) {
    try {
        const pugi::xml_node root = document.document_element();
        const qint32 version = DescriptionNode(root).versionAttribute();
        if (version == 1)
            return readDeviceV1(root);
        if (version == 5)
            return readDeviceV5(root);
        return readDeviceV6(root);
    } catch (const DescriptionReadError& error) {
        if (failure)
            *failure = error.message();
    } catch (const std::bad_alloc&) {
        if (failure)
            *failure = QStringLiteral("out of memory");
    }
    return Device{};
}

} // namespace

void rememberReadRegister(const Ptr<Register>& reg) {
    QHash<QString, Ptr<Register>>& registers = registersReadSoFar();
    const QString uniqueIdentifier = uniqueIdentifierOf(*reg);
    if (!registers.contains(uniqueIdentifier)) // the first of each name is the one found
        registers.insert(uniqueIdentifier, reg);
}

void forgetReadRegisters() { registersReadSoFar().clear(); }

Ptr<Register> findReadRegister(const QString& uniqueIdentifier) {
    const auto found = registersReadSoFar().constFind(uniqueIdentifier);
    if (found != registersReadSoFar().cend())
        return found.value();
    return std::make_shared<Register>();
}

Device readDeviceDescription(const QString& fileName, QString* failure) {
    if (failure)
        failure->clear();
    pugi::xml_document document;
    QString loadFailure;
    if (!loadDescriptionDocument(document, fileName, &loadFailure)) {
        if (failure)
            *failure = QFileInfo(fileName).fileName() + QStringLiteral(": ") + loadFailure;
        return Device{};
    }
    return readLoadedDescription(document, failure);
}

Device readDeviceDescriptionFromMemory(const QByteArray& bytes, QString* failure) {
    if (failure)
        failure->clear();
    pugi::xml_document document;
    if (!loadDescriptionDocument(document, bytes, failure))
        return Device{};
    return readLoadedDescription(document, failure);
}

QList<Device> readAllDeviceDescriptions(DescriptionFolderReport* report) {
    return readAllDeviceDescriptionsIn(descriptorsFolder(), report);
}

QList<Device> readAllDeviceDescriptionsIn(const QString& folder, DescriptionFolderReport* report) {
    const ExtensionsIniSession extensions;
    QList<Device> devices;
    for (const QString& fileName : listDescriptionFiles(folder, QStringLiteral("kdd"))) {
        const QString name = QFileInfo(fileName).fileName();
        // First pass: only a document whose root element is exactly "Device"
        // is kept; anything else is skipped without a word. The kept
        // document is read at once rather than loaded again in a second pass:
        // the result and its order are the same, and only one document is
        // held at a time.
        pugi::xml_document document;
        if (!loadDescriptionDocument(document, fileName, nullptr) ||
            std::strcmp(document.document_element().name(), "Device") != 0) {
            if (report)
                report->filesSkipped.append(name);
            continue;
        }
        QString failure;
        devices.append(readLoadedDescription(document, &failure));
        if (report) {
            report->filesRead.append(name);
            if (!failure.isEmpty()) {
                report->filesFailed.append(name);
                report->failures.append(failure);
            }
        }
    }
    return devices;
}
