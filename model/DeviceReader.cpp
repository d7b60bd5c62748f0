// Loading device description files: the folder passes, one file, the choice
// of reader by the root's "version", failure containment per file, and the
// list of registers read so far in which base registers are looked up.
#include "DeviceReader.h"

#include "DescriptionArena.h"
#include "DescriptionFiles.h"
#include "DeviceReaderParts.h"
#include "FolderPass.h"
#include "TextPool.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <vector>

#include <cstring>
#include <new>

namespace {

// The registers read so far in the current file, in reading order, with an
// index that finds the first register of a UniqueIdentifier as a search of
// the list from its start would. An open-addressing table of list positions
// that keeps its size from file to file: every register of every file passes
// through it.
class RegistersReadSoFar {
public:
    void remember(const Ptr<Register>& reg) {
        if ((registers_.size() + 1) * 2 > slots_.size())
            grow();
        const int position = static_cast<int>(registers_.size());
        registers_.push_back(reg);
        int& slot = slots_[slotFor(identifierOf(*reg))];
        if (slot < 0) // the first register of a name stays the one found
            slot = position;
    }

    Ptr<Register> find(QStringView uniqueIdentifier) const {
        if (slots_.empty())
            return nullptr;
        const int position = slots_[slotFor(uniqueIdentifier)];
        return position < 0 ? nullptr : registers_[static_cast<std::size_t>(position)];
    }

    void forget() {
        registers_.clear();
        std::fill(slots_.begin(), slots_.end(), -1);
    }

private:
    static QStringView identifierOf(const Register& reg) {
        const RegisterInformation* information = reg.information();
        return information ? QStringView(information->UniqueIdentifier) : QStringView();
    }

    // The slot holding this name, or the empty slot where it would go.
    std::size_t slotFor(QStringView uniqueIdentifier) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = qHash(uniqueIdentifier) & mask;; slot = (slot + 1) & mask) {
            const int position = slots_[slot];
            if (position < 0 ||
                identifierOf(*registers_[static_cast<std::size_t>(position)]) == uniqueIdentifier)
                return slot;
        }
    }

    void grow() {
        const std::vector<int> previous = std::move(slots_);
        slots_.assign(std::max<std::size_t>(256, previous.size() * 2), -1);
        for (const int position : previous)
            if (position >= 0)
                slots_[slotFor(identifierOf(*registers_[static_cast<std::size_t>(position)]))] = position;
    }

    std::vector<Ptr<Register>> registers_;
    std::vector<int> slots_; // positions in registers_, -1 for empty; a power of two long
};

RegistersReadSoFar& registersReadSoFar() {
    thread_local RegistersReadSoFar registers;
    return registers;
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
    } catch (const std::exception& error) {
        if (failure)
            *failure = QString::fromUtf8(error.what());
    }
    return Device{};
}

} // namespace

void rememberReadRegister(const Ptr<Register>& reg) {
    registersReadSoFar().remember(reg);
}

void forgetReadRegisters() {
    registersReadSoFar().forget();
}

Ptr<Register> findReadRegister(const QString& uniqueIdentifier) {
    if (Ptr<Register> found = registersReadSoFar().find(uniqueIdentifier))
        return found;
    return std::make_shared<Register>();
}

Device readDeviceDescription(const QString& fileName, QString* failure) {
    if (failure)
        failure->clear();
    DescriptionDocumentLoader loader;
    QString loadFailure;
    if (!loader.load(fileName, &loadFailure)) {
        if (failure)
            *failure = QFileInfo(fileName).fileName() + QStringLiteral(": ") + loadFailure;
        return Device{};
    }
    return readLoadedDescription(loader.document(), failure);
}

Device readDeviceDescriptionFromMemory(const QByteArray& bytes, QString* failure) {
    if (failure)
        failure->clear();
    pugi::xml_document document;
    if (!loadDescriptionDocument(document, bytes, failure))
        return Device{};
    return readLoadedDescription(document, failure);
}

namespace {

QList<Device> readDeviceFiles(const QStringList& fileNames, DescriptionFolderReport* report) {
    // Only a document whose root element is exactly "Device" is kept. A kept
    // document is read at once rather than loaded again in a second pass:
    // the result and its order are the same.
    struct LaneState {
        ExtensionsIniSession extensions;
        SharedTextPoolScope sharedTexts;
        DescriptionArenaScope sharedArena;
    };
    return readFolderInLanes<Device, LaneState>(fileNames, "Device", report, readLoadedDescription);
}

} // namespace

QList<Device> readAllDeviceDescriptions(DescriptionFolderReport* report) {
    return readDeviceFiles(listDescriptionFiles(descriptionFolders(), QStringLiteral("kdd")), report);
}

QList<Device> readAllDeviceDescriptionsIn(const QString& folder, DescriptionFolderReport* report) {
    return readDeviceFiles(listDescriptionFiles(folder, QStringLiteral("kdd")), report);
}
