// catalogue: the descriptions the program offers, one line each in the
// catalogue's order with the folder each came from (the shipped descriptors
// or the user's own), then what the load met. Unreadable files are named on
// standard error.
#include "Catalogue.h"
#include "Commands.h"

#include <QTextStream>

#include <cstdio>

namespace {

// Keeps one entry on one line whatever the names hold.
QString oneLine(QString text) {
    for (QChar& character : text) {
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = u' ';
    }
    return text;
}

void warnAboutFailures(const DescriptionFolderReport& report) {
    for (qsizetype i = 0; i < report.filesFailed.size(); ++i) {
        const QString reason = i < report.failures.size() ? report.failures[i] : QString();
        std::fprintf(stderr, "vantrel-cli: warning: %s could not be read: %s\n",
                     qPrintable(report.filesFailed[i]), qPrintable(reason));
    }
}

// Files read successfully: kept files less those that failed.
qsizetype filesReadWell(const DescriptionFolderReport& report) {
    return report.filesRead.size() - report.filesFailed.size();
}

} // namespace

int runCatalogue(const QStringList& arguments) {
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "usage: vantrel-cli catalogue [--data-dir DIR]\n");
        return 2;
    }
    loadCatalogue();
    const CatalogueReport& report = lastCatalogueReport();
    warnAboutFailures(report.devices);
    warnAboutFailures(report.interfaces);

    QTextStream out(stdout);
    for (const Device* device : listDevices()) {
        const DeviceIdentification& id = device->Identification;
        out << "id=" << id.DeviceIdentifier << " version=" << id.Version << " hardware=" << id.HardwareVersion
            << " firmware=" << id.FirmwareVersion << '\t' << oneLine(device->About.ProductName) << '\t'
            << oneLine(device->About.ComercialName) << '\t' << oneLine(descriptionFolderOf(device)) << '\n';
    }

    // Each file counts once: read, skipped or failed.
    const auto line = [&out](const char* label, qsizetype devices, qsizetype interfaces) {
        out << label << ": " << devices + interfaces << " (" << devices << " device, " << interfaces
            << " interface)\n";
    };
    out << '\n';
    line("files read", filesReadWell(report.devices), filesReadWell(report.interfaces));
    line("files skipped (not descriptions)", report.devices.filesSkipped.size(),
         report.interfaces.filesSkipped.size());
    line("files that failed to read", report.devices.filesFailed.size(),
         report.interfaces.filesFailed.size());
    line("descriptions dropped for lack of a partner", report.devicesDropped, report.interfacesDropped);
    return 0;
}
