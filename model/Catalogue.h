// The catalogue: every device description that has an interface description
// of exactly the same identification, paired with it. Filled once at
// start-up and read-only afterwards. Window thread only.
#pragma once

#include "DeviceReader.h"
#include "InterfaceModel.h"

#include <QList>

// Reads the descriptors folder and pairs the descriptions. Called once; a
// further call replaces the catalogue's contents instead of entering every
// pair a second time.
void loadCatalogue();
// The device descriptions in ascending device identifier, equal identifiers
// in insertion order; a description paired with several interface
// descriptions appears once for each.
QList<Device*> listDevices();
// The folder the description was read from (the data folder's descriptors
// or the user's); empty for a description the catalogue does not hold.
QString descriptionFolderOf(const Device* device);
// The interface description of the highest interface version for these
// numbers, or a default InterfaceStructure when none matches.
InterfaceStructure findInterfaceDescription(const DeviceIdentification& identification);

// What the last loadCatalogue met, for reports.
struct CatalogueReport {
    DescriptionFolderReport devices;
    DescriptionFolderReport interfaces;
    int devicesDropped = 0;    // descriptions without an interface partner
    int interfacesDropped = 0; // interface descriptions without a device partner
};
const CatalogueReport& lastCatalogueReport();

// For tests and benchmarks only: empties the catalogue as at program start,
// clears the report and releases every description read so far, so that
// Device pointers handed out earlier are no longer valid.
void resetCatalogueForTesting();
