// In-memory form of an interface description: the categories, screens and
// monitoring list that lay out the registers of one device description.
// Registers are named only by their UniqueIdentifier. Lists hold shared
// pointers and are shared between copies, as in the device model.
#pragma once

#include "DeviceModel.h"

#include <limits>

struct InterfaceIdentification {
    qint32 Version = 0;
    ::DeviceIdentification DeviceIdentification;
};

struct CategoryInformation {
    QString UniqueIdentifier;
    QString ExpandedName;
    QString Description;
};

struct ScreenInformation {
    QString UniqueIdentifier;
    QString ExpandedName;
    QString Description;
};

// A reference to one register of the paired device description.
struct RegisterIdentification {
    QString UniqueIdentifier;
};

// A reference to one category, by its UniqueIdentifier.
struct CategoryOrder {
    QString UniqueIdentifier;
};

struct InterfaceScreen {
    ::ScreenInformation ScreenInformation;
    PtrList<RegisterIdentification> Registers;
};

struct Category {
    ::CategoryInformation CategoryInformation;
    PtrList<InterfaceScreen> Screens;
};

// "No refresh interval given" is the largest signed 32-bit value.
inline constexpr qint32 NoRefreshInterval = std::numeric_limits<qint32>::max();

struct MonitoringScreen {
    qint32 RefreshInterval = NoRefreshInterval;
    PtrList<RegisterIdentification> Registers;
};

struct InterfaceStructure {
    PtrList<Category> Categories;
    InterfaceIdentification Identification;
    PtrList<CategoryOrder> Order;
    MonitoringScreen Monitoring;
};
