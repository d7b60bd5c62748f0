// Pairing: Vantrel offers a device description only together with an
// interface description of exactly the same four identification numbers,
// and drops either file without a word when it has no partner.
#include "LintChecks.h"
#include "LintSupport.h"

#include <QFileInfo>

namespace {

// What differs between two identifications of the same model.
QString differences(const DeviceIdentification& own, const DeviceIdentification& other) {
    // Only the three version numbers are compared, and the texts show the other file's values.
    // Example: own version 2 and firmware 5, other version 3 and firmware 5, gives "version 3".
    // The device identifier is left out because callers only pass candidates that share it.
    QStringList parts;
    if (own.Version != other.Version)
        parts << QStringLiteral("version %1").arg(other.Version);
    if (own.HardwareVersion != other.HardwareVersion)
        parts << QStringLiteral("hardware version %1").arg(other.HardwareVersion);
    if (own.FirmwareVersion != other.FirmwareVersion)
        parts << QStringLiteral("firmware version %1").arg(other.FirmwareVersion);
    return parts.join(QStringLiteral(", "));
}

// A readable file of the opposite kind, with its identification numbers and the line used in
// near-miss warnings.
struct Candidate {
    QString file;
    int line = 1;
    DeviceIdentification numbers;
};

// Reports the missing partner. Each candidate whose device identifier matches then adds a
// near-miss warning, so a mistyped version number points at the intended partner. All of these
// findings sit on the orphan file's line.
void reportMissingPartner(Findings& findings, const QString& file, int line,
                          const DeviceIdentification& numbers, const QString& kindOfPartner,
                          const QString& kindOfSelf, const std::vector<Candidate>& candidates) {
    addError(findings, file, line, QStringLiteral("no-partner"),
             QStringLiteral("no %1 has %2; Vantrel drops this %3")
                 .arg(kindOfPartner, numbersText(numbers), kindOfSelf));
    for (const Candidate& candidate : candidates) {
        if (candidate.numbers.DeviceIdentifier != numbers.DeviceIdentifier)
            continue;
        addWarning(findings, file, line, QStringLiteral("near-miss"),
                   QStringLiteral("%1 (line %2) has the same device identifier but %3")
                       .arg(QFileInfo(candidate.file).fileName())
                       .arg(candidate.line)
                       .arg(differences(numbers, candidate.numbers)));
    }
}

int interfaceIdentificationLine(const InterfaceFile& file) {
    // Takes the first DeviceIdentification element anywhere below the root. When there is none,
    // the root's line is used.
    const pugi::xml_node node = firstDescendant(file.source->root(), "DeviceIdentification");
    return file.source->lineOf(node ? node : file.source->root());
}

// One identification number of an interface description that is not a
// whole number turns all four into 0, which then pair with nothing.
void checkInterfaceNumbers(const InterfaceFile& file, Findings& findings) {
    // Reads the fixed path Identification/DeviceIdentification. Each of the four numbers is tested
    // on its own, so one file can get up to four errors.
    const pugi::xml_node numbers = file.source->root().child("Identification").child("DeviceIdentification");
    for (const char* name :
         {"DeviceIdentifier", "DeviceVersion", "DeviceHardwareVersion", "DeviceFirmwareVersion"}) {
        const pugi::xml_node element = numbers.child(name);
        bool ok = false;
        const QString text = ownText(element);
        // The text is trimmed first, so " 12 " passes while "12a" and "" fail. toInt also fails on
        // values outside int range.
        text.trimmed().toInt(&ok);
        if (ok)
            continue;
        // An absent element is reported as missing, and the line falls back to the containing
        // DeviceIdentification node.
        const QString what =
            element
                ? QStringLiteral("%1 %2 is not a whole number").arg(QString::fromLatin1(name), quoted(text))
                : QStringLiteral("%1 is missing").arg(QString::fromLatin1(name));
        addError(findings, file.file, file.source->lineOf(element ? element : numbers),
                 QStringLiteral("bad-identification"),
                 what + QStringLiteral("; Vantrel then takes all four identification numbers as 0"));
    }
}

} // namespace

// Every readable file of either kind is collected as a candidate first, whichever files are
// checked. Devices are then matched against interfaces, and interfaces against devices.
void checkPairing(const LintInput& input, Findings& findings) {
    std::vector<Candidate> interfaces;
    for (const InterfaceFile& file : input.interfaces) {
        if (file.readable)
            interfaces.push_back({file.file, interfaceIdentificationLine(file),
                                  file.structure.Identification.DeviceIdentification});
    }
    std::vector<Candidate> devices;
    for (const DeviceFile& file : input.devices) {
        if (file.readable)
            devices.push_back({file.file, file.lineOf("Identification"), file.device.Identification});
    }

    forEachCheckedDevice(input, [&](const DeviceFile& file) {
        const DeviceIdentification& numbers = file.device.Identification;
        QStringList partners;
        for (const Candidate& candidate : interfaces) {
            // Each checked device is compared with every readable interface. No match is an error;
            // more than one match is a warning that lists their file names.
            if (candidate.numbers.sameNumbers(numbers))
                partners << QFileInfo(candidate.file).fileName();
        }
        const int line = file.lineOf("Identification");
        if (partners.isEmpty())
            reportMissingPartner(findings, file.file, line, numbers, QStringLiteral("interface description"),
                                 QStringLiteral("description"), interfaces);
        else if (partners.size() > 1)
            addWarning(findings, file.file, line, QStringLiteral("several-partners"),
                       QStringLiteral("%1 interface descriptions have these numbers (%2); Vantrel lists the "
                                      "instrument once for each")
                           .arg(partners.size())
                           .arg(partners.join(QStringLiteral(", "))));
    });

    forEachCheckedInterface(input, [&](const InterfaceFile& file) {
        // The number check runs whether or not a partner exists, so an interface can get both
        // bad-identification and no-partner errors.
        checkInterfaceNumbers(file, findings);
        const DeviceIdentification& numbers = file.structure.Identification.DeviceIdentification;
        // The partner test here uses partnersOf, while the near-miss candidates are the readable
        // devices collected above.
        if (partnersOf(input, file).empty())
            reportMissingPartner(findings, file.file, interfaceIdentificationLine(file), numbers,
                                 QStringLiteral("device description"),
                                 QStringLiteral("interface description"), devices);
    });
}
