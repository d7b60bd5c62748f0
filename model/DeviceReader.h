// Reads device description files (XML, extension "kdd", root "Device") into
// the device model. Failures are contained per file: a file that cannot be
// read becomes a default Device in its place and the load goes on.
#pragma once

#include "DeviceModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pugi {
class xml_node;
}

// Subtracted, with the device identifier, from the value of a model's entry
// in extensions.ini to give its ExtensionAddress. Shared by every reader and
// writer of that file.
inline constexpr qint32 ExtensionAddressOffset = 4096;

// What a pass over a descriptions folder met, for tools that report on it.
struct DescriptionFolderReport {
    QStringList filesRead;    // kept files, in reading order
    QStringList filesSkipped; // not XML, or another root element
    QStringList filesFailed;  // kept but unreadable: a default Device stands in
    QStringList failures;     // one reason per failed file, same order
    QStringList foldersRead;  // the folder of each kept file, same order as filesRead
};

// Reads every description of the descriptors folders (descriptionFolders():
// the data folder's, then the user's). Files are the "*.kdd" entries of a
// folder other than directories, the extension in any letter case, taken
// folder by folder in the order of their names (letter case ignored). A file
// whose root element is not exactly "Device", or that is not XML, is
// skipped; every other file gives one Device, the default Device when it
// cannot be read.
QList<Device> readAllDeviceDescriptions(DescriptionFolderReport* report = nullptr);
// Reads every description of the given folder (tests, tools).
QList<Device> readAllDeviceDescriptionsIn(const QString& folder, DescriptionFolderReport* report = nullptr);

// Reads one file; a file that cannot be read gives the default Device and,
// when asked, the reason (naming the element where reading stopped).
Device readDeviceDescription(const QString& fileName, QString* failure = nullptr);
// The same for a document held in memory (tools, fuzzing).
Device readDeviceDescriptionFromMemory(const QByteArray& bytes, QString* failure = nullptr);

// The readers of the current format and of versions 5 and 1, given the root
// element. They throw DescriptionReadError when the file is unreadable.
Device readDeviceV6(const pugi::xml_node& root);
Device readDeviceV5(const pugi::xml_node& root);
Device readDeviceV1(const pugi::xml_node& root);

// The base register of the register being read: the first register read so
// far in the current file with exactly this UniqueIdentifier, or a new plain
// Register when there is none.
Ptr<Register> findReadRegister(const QString& uniqueIdentifier);

// ExtensionAddress of a model, from extensions.ini in the data folder.
qint32 extensionAddressFor(quint16 deviceIdentifier);
