// show and show-interface: one description file printed as JSON. A file that
// cannot be read prints what the reader makes of it (the default
// description) and names the failure on standard error.
#include "Commands.h"
#include "DeviceReader.h"
#include "InterfaceReader.h"
#include "JsonDescription.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

void printJson(const QJsonObject& json) {
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
}

void warnIfFailed(const QString& fileName, const QString& failure) {
    if (!failure.isEmpty())
        std::fprintf(stderr, "vantrel-cli: warning: %s could not be read: %s\n", qPrintable(fileName),
                     qPrintable(failure));
}

bool checkSingleFile(const QStringList& arguments, const char* usage) {
    if (arguments.size() == 1 && !arguments.first().isEmpty())
        return true;
    std::fprintf(stderr, "usage: vantrel-cli %s\n", usage);
    return false;
}

} // namespace

int runShow(const QStringList& arguments) {
    if (!checkSingleFile(arguments, "show FILE.kdd"))
        return 2;
    QString failure;
    const Device device = readDeviceDescription(arguments.first(), &failure);
    warnIfFailed(arguments.first(), failure);
    printJson(deviceToJson(device));
    return 0;
}

int runShowInterface(const QStringList& arguments) {
    if (!checkSingleFile(arguments, "show-interface FILE.kid"))
        return 2;
    QString failure;
    const InterfaceStructure structure = readInterfaceDescription(arguments.first(), &failure);
    warnIfFailed(arguments.first(), failure);
    printJson(interfaceToJson(structure));
    return 0;
}
