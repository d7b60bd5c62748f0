// Loading the files of a lint run, and what keeps a file from being read at
// all: not XML, another root element, a reader failure (with the element at
// which the reader stopped).
#include "LintInput.h"

#include "DataPaths.h"
#include "DescriptionFiles.h"
#include "DeviceReader.h"
#include "InterfaceReader.h"
#include "Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace {

enum class Kind { Device, Interface, Language };

// Case-insensitive suffix match, so "a.KDD" counts as a device description; any other suffix
// yields nothing.
std::optional<Kind> kindOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("kdd"), Qt::CaseInsensitive) == 0)
        return Kind::Device;
    if (suffix.compare(QLatin1String("kid"), Qt::CaseInsensitive) == 0)
        return Kind::Interface;
    if (suffix.compare(QLatin1String("ksl"), Qt::CaseInsensitive) == 0)
        return Kind::Language;
    return std::nullopt;
}

// The folders the program reads this kind of file from: the data folder's,
// then the user's.
QStringList dataFolders(const char* name) {
    QStringList folders;
    // Each native path is decoded with Qt's file-name decoding into a QString.
    for (const std::filesystem::path& folder : DataPaths::dataFolders(name))
        folders.append(QFile::decodeName(QByteArray::fromStdString(folder.native())));
    return folders;
}

QStringList languageFilesIn(const QStringList& folders) {
    QStringList files;
    for (const QString& folder : folders)
        files += listLanguageFiles(folder);
    return files;
}

// The readers' failures start with the element path: "path: reason".
int lineOfFailure(const XmlSource& source, const QString& failure) {
    // colon > 0 demands a non-empty path; a failure without ": " resolves an empty path, which
    // gives the root element's line.
    const qsizetype colon = failure.indexOf(QStringLiteral(": "));
    return source.lineOf(source.resolvePath(colon > 0 ? failure.left(colon) : QString()));
}

// Parses the file for its lines; reports it when it is no XML or its root
// is not `rootName`. Null when the program would skip the file.
std::shared_ptr<XmlSource> loadSource(const QString& fileName, const char* rootName, bool reported,
                                      Findings& findings) {
    // The source is shared with the file entry that keeps it for later line lookups.
    auto source = std::make_shared<XmlSource>();
    QString failure;
    int line = 1;
    // On failure, load supplies both the reason and the line for the report.
    if (!source->load(fileName, &failure, &line)) {
        if (reported)
            addError(findings, fileName, line, QStringLiteral("not-xml"),
                     failure + QStringLiteral("; Vantrel skips this file"));
        return nullptr;
    }
    const pugi::xml_node root = source->root();
    // strcmp makes the root name check case-sensitive, as the message says.
    if (std::strcmp(root.name(), rootName) != 0) {
        if (reported)
            addError(findings, fileName, source->lineOf(root), QStringLiteral("wrong-root"),
                     QStringLiteral("the root element is <%1>, not <%2> (names are case-sensitive); Vantrel "
                                    "skips this file")
                         .arg(QString::fromUtf8(root.name()), QString::fromLatin1(rootName)));
        return nullptr;
    }
    return source;
}

// The entries of the register lists, in the order the reader keeps them.
std::vector<pugi::xml_node> registerEntries(const pugi::xml_node& root, qint32 formatVersion) {
    std::vector<pugi::xml_node> entries;
    // A missing list element is a null node whose first_child is null, so it adds no entries.
    const pugi::xml_node registers = root.child("Registers");
    const auto append = [&entries](const pugi::xml_node& list) {
        for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling())
            entries.push_back(entry);
    };
    // Format version 1 keeps one list; every other version has physical then virtual registers, in
    // that order, to line up with the reader's register list.
    if (formatVersion == 1) {
        append(registers.child("RegistersDescriptions"));
    } else {
        append(registers.child("PhysicalRegisters"));
        append(registers.child("VirtualRegisters"));
    }
    return entries;
}

void readDevice(const QString& fileName, bool reported, LintInput& input, Findings& findings) {
    DeviceFile entry;
    entry.file = fileName;
    entry.reported = reported;
    entry.source = loadSource(fileName, "Device", reported, findings);
    if (!entry.source)
        return;
    QString failure;
    // An empty failure text after the reader returns is what marks the description readable.
    entry.device = readDeviceDescription(fileName, &failure);
    entry.readable = failure.isEmpty();
    if (!entry.readable) {
        if (reported)
            addError(findings, fileName, lineOfFailure(*entry.source, failure), QStringLiteral("unreadable"),
                     QStringLiteral("Vantrel cannot read this description: ") + failure);
    } else {
        // A missing or non-numeric version attribute reads as 0, which takes the two-list branch.
        entry.formatVersion = entry.source->root().attribute("version").as_int();
        std::vector<pugi::xml_node> nodes = registerEntries(entry.source->root(), entry.formatVersion);
        // The XML entries are kept only when their count equals the reader's register count;
        // otherwise registerNodes stays empty and registerLine falls back to the root's line.
        if (static_cast<qsizetype>(nodes.size()) == entry.device.Registers.Registers.size())
            entry.registerNodes = std::move(nodes);
    }
    // An unreadable description is still added, with readable false; forEachCheckedDevice and
    // partnersOf skip it.
    input.devices.push_back(std::move(entry));
}

void readInterface(const QString& fileName, bool reported, LintInput& input, Findings& findings) {
    InterfaceFile entry;
    entry.file = fileName;
    entry.reported = reported;
    entry.source = loadSource(fileName, "Interface", reported, findings);
    if (!entry.source)
        return;
    QString failure;
    entry.structure = readInterfaceDescription(fileName, &failure);
    entry.readable = failure.isEmpty();
    // As with devices, an unreadable interface description is still added with readable false.
    if (!entry.readable && reported)
        addError(findings, fileName, lineOfFailure(*entry.source, failure), QStringLiteral("unreadable"),
                 QStringLiteral("Vantrel cannot read this interface description: ") + failure);
    input.interfaces.push_back(std::move(entry));
}

void readLanguage(const QString& fileName, bool reported, LintInput& input, Findings& findings) {
    const std::shared_ptr<XmlSource> source = loadSource(fileName, "Strings", reported, findings);
    if (!source)
        return;
    const std::optional<LanguageFile> content = readLanguageFileAt(fileName);
    // Every finding about a language file points at its root element.
    const int line = source->lineOf(source->root());
    if (!content) {
        if (reported)
            addError(
                findings, fileName, line, QStringLiteral("unreadable"),
                QStringLiteral("the attribute \"language\" of <Strings> is missing or not a whole number; "
                               "Vantrel ignores this file"));
        return;
    }
    // A language number outside 0 to LanguageCount - 1 is only warned about, and the file is not
    // added to the input.
    if (content->Language < 0 || content->Language >= LanguageCount) {
        if (reported)
            addWarning(findings, fileName, line, QStringLiteral("unused-language"),
                       QStringLiteral("language %1 is outside 0 to %2; this file fills nothing")
                           .arg(content->Language)
                           .arg(LanguageCount - 1));
        return;
    }
    input.languages.push_back({fileName, *content});
}

void readFile(const QString& fileName, Kind kind, bool reported, LintInput& input, Findings& findings) {
    switch (kind) {
    case Kind::Device:
        readDevice(fileName, reported, input, findings);
        break;
    case Kind::Interface:
        readInterface(fileName, reported, input, findings);
        break;
    case Kind::Language:
        readLanguage(fileName, reported, input, findings);
        break;
    }
}

// The description and language files of a folder, in the order Vantrel reads them.
QStringList filesIn(const QString& folder, bool withLanguages) {
    // Device descriptions come first, then interface descriptions, then language files when asked
    // for.
    QStringList files = listDescriptionFiles(folder, QStringLiteral("kdd"));
    files += listDescriptionFiles(folder, QStringLiteral("kid"));
    if (withLanguages)
        files += listLanguageFiles(folder);
    return files;
}

} // namespace

LintInput loadLintInput(const QStringList& paths, Findings& findings) {
    QStringList files;
    QStringList partnerFolders;
    // With no paths, only the data folders are read: their descriptions and their strings folders,
    // and no partner folders are recorded.
    if (paths.isEmpty()) {
        for (const QString& folder : dataFolders("descriptors"))
            files += filesIn(folder, false);
        files += languageFilesIn(dataFolders("strings"));
    } else {
        for (const QString& path : paths) {
            const QFileInfo info(path);
            // A folder brings all its files, languages included; its sibling descriptions are
            // already among them.
            if (info.isDir()) {
                files += filesIn(path, true);
            } else if (!info.exists()) {
                throw LintPathError{path + QStringLiteral(": no such file or folder")};
            } else if (!kindOf(path)) {
                throw LintPathError{
                    path + QStringLiteral(": not a description (.kdd, .kid) or language file (.ksl)")};
            } else {
                files.append(path);
                // Each folder holding a given description or interface file is recorded once, to
                // read its other descriptions as partners; language files record no folder.
                if (*kindOf(path) != Kind::Language && !partnerFolders.contains(info.path()))
                    partnerFolders.append(info.path());
            }
        }
    }

    LintInput input;
    QStringList seen;
    for (const QString& file : std::as_const(files)) {
        // Files are deduplicated by absolute path, so a file named twice, or both directly and
        // through its folder, is read once, at its first mention.
        const QString canonical = QFileInfo(file).absoluteFilePath();
        if (seen.contains(canonical))
            continue;
        seen.append(canonical);
        // Everything gathered from the paths is reported on.
        readFile(file, *kindOf(file), true, input, findings);
    }
    // Vantrel pairs a description with every description of its folder.
    for (const QString& folder : std::as_const(partnerFolders)) {
        // Partners already read as given files are skipped; the rest are read unreported.
        for (const QString& file : filesIn(folder, false)) {
            const QString canonical = QFileInfo(file).absoluteFilePath();
            if (seen.contains(canonical))
                continue;
            seen.append(canonical);
            readFile(file, *kindOf(file), false, input, findings);
        }
    }
    // When no usable language file came from the paths, the strings folders of the data folder
    // supply the texts, unreported.
    if (input.languages.empty()) {
        for (const QString& file : languageFilesIn(dataFolders("strings")))
            readFile(file, Kind::Language, false, input, findings);
    }
    return input;
}

pugi::xml_node DeviceFile::registerNode(qsizetype index) const {
    // Any index outside the lined-up entries, such as the -1 of registerIndex or any index when
    // registerNodes is empty, yields a null node.
    if (index < 0 || index >= static_cast<qsizetype>(registerNodes.size()))
        return {};
    return registerNodes[static_cast<std::size_t>(index)];
}

int DeviceFile::registerLine(qsizetype index, const char* element) const {
    const pugi::xml_node entry = registerNode(index);
    // Without a known entry, the report points at the root element.
    if (!entry)
        return source->lineOf(source->root());
    if (element) {
        // The search is depth-first inside the entry; when no such element exists, the entry's own
        // line is used.
        if (const pugi::xml_node inside = firstDescendant(entry, element))
            return source->lineOf(inside);
    }
    return source->lineOf(entry);
}

int DeviceFile::lineOf(const char* element) const {
    const pugi::xml_node found = firstDescendant(source->root(), element);
    // A missing element falls back to the root's line.
    return source->lineOf(found ? found : source->root());
}
