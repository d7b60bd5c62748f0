/*
 * Turns the result of SerialPortAccess's permission check on a port into a message in the current
 * language. Each refusal picks its own text and fills in the device path and, for most cases, the
 * group or owner. No refusal gives an empty string.
 */
#include "SerialPortRefusal.h"

#include "SerialPortAccess.h"
#include "Settings.h"
#include "Translation.h"

#include <cstring>

namespace {

// Indices of the translated texts, each passed to GetText.
enum : StringsList::String {
    TextNotInGroup = 1943,
    TextGroupNotActiveYet = 1944,
    TextOwnerOnly = 1945,
    TextDenied = 1946,
};

} // namespace

QString SerialPortRefusalText(const QString& portName) {
    const SerialPortAccess::Permission permission = SerialPortAccess::permissionOf(portName.toStdString());
    const QString path = QString::fromStdString(permission.path);
    const QString group = QString::fromStdString(permission.group);
    switch (permission.refusal) {
    case SerialPortAccess::Refusal::None:
        return {};
    case SerialPortAccess::Refusal::NotInGroup:
        return GetText(TextNotInGroup).arg(path, group);
    case SerialPortAccess::Refusal::GroupNotActiveYet:
        return GetText(TextGroupNotActiveYet).arg(path, group);
    case SerialPortAccess::Refusal::OwnerOnly:
        return GetText(TextOwnerOnly).arg(path, QString::fromStdString(permission.owner));
    case SerialPortAccess::Refusal::Denied:
        return GetText(TextDenied).arg(path);
    }
    // Reached only for a refusal value outside the enumerators, which reads as no refusal.
    return {};
}

QString StoredSerialPortRefusalText() {
    const auto& port = GetCommunicationSettings().Port;
    // The stored name is a fixed char array that may lack a terminator, so strnlen stops at its
    // size.
    return SerialPortRefusalText(
        QString::fromLatin1(port.data(), static_cast<qsizetype>(strnlen(port.data(), port.size()))));
}
