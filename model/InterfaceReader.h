// Reads interface description files (XML, extension "kid", root "Interface").
// A file that cannot be read becomes a default InterfaceStructure.
#pragma once

#include "DeviceReader.h"
#include "InterfaceModel.h"

// Reads every interface description of the descriptors folders, as
// readAllDeviceDescriptions reads the device descriptions.
QList<InterfaceStructure> readAllInterfaceDescriptions(DescriptionFolderReport* report = nullptr);
QList<InterfaceStructure> readAllInterfaceDescriptionsIn(const QString& folder,
                                                         DescriptionFolderReport* report = nullptr);

InterfaceStructure readInterfaceDescription(const QString& fileName, QString* failure = nullptr);
