/*
 * Builds the list of serial ports offered to the user from the system's port list, or from a
 * lister set by a test. Each port is followed by the stable names whose device is that port, and
 * any stable name left over is added at the end. A path is dropped when it is empty or longer than
 * the settings' port field holds. The two test hooks are function-local statics that
 * PresentSerialPortChoices reads on every call, so setting one affects the next listing.
 */
#include "SerialPortChoices.h"

#include "SerialPortAccess.h"
#include "SerialPortList.h"
#include "Settings.h"

#include <filesystem>

namespace {

// The byte length is checked, so a path of exactly sizeof(Port) bytes is already one too long.
constexpr qsizetype PortNameCapacity = static_cast<qsizetype>(sizeof(ParametersCommunication::Port)) - 1;

// An empty function here means the system's list is used.
std::function<std::vector<SerialPortInfo>()>& portListerForTesting() {
    static std::function<std::vector<SerialPortInfo>()> lister;
    return lister;
}

std::string& stableNamesFolderForTesting() {
    static std::string folder;
    return folder;
}

// A description worth showing: not empty and not just the device's own name
// (the system describes a built-in port as "ttyS0").
bool describes(const SerialPortInfo& port) {
    if (port.description.empty())
        return false;
    // For example, the name "/dev/ttyS0" with the description "ttyS0" counts as having no
    // description.
    return port.description != std::filesystem::path(port.name).filename().string();
}

bool fits(const std::string& path) {
    return !path.empty() && static_cast<qsizetype>(path.size()) <= PortNameCapacity;
}

} // namespace

QList<SerialPortChoice> PresentSerialPortChoices() {
    const auto& lister = portListerForTesting();
    const std::vector<SerialPortInfo> ports = lister ? lister() : SerialPortList::presentPorts();
    const std::string& folder = stableNamesFolderForTesting();
    std::vector<SerialPortAccess::StableName> stable =
        folder.empty() ? SerialPortAccess::stableNames() : SerialPortAccess::stableNames(folder);

    QList<SerialPortChoice> choices;
    const auto addStableNamesOf = [&](const std::string& device) {
        // Every entry for the device is erased, even one too long to show. This keeps each stable
        // name to a single appearance and lets the loop over the leftovers end.
        for (auto name = stable.begin(); name != stable.end();) {
            if (name->device != device) {
                ++name;
                continue;
            }
            if (fits(name->path))
                choices.append({QString::fromStdString(name->path), QString::fromStdString(name->path)});
            name = stable.erase(name);
        }
    };
    for (const SerialPortInfo& port : ports) {
        // A skipped port's stable names are not placed here; they are added among the leftovers at
        // the end.
        if (!fits(port.name))
            continue;
        const QString path = QString::fromStdString(port.name);
        choices.append({path, describes(port)
                                  ? path + QStringLiteral(" — ") + QString::fromStdString(port.description)
                                  : path});
        addStableNamesOf(port.name);
    }
    // Links to a device the list does not show.
    while (!stable.empty())
        addStableNamesOf(stable.front().device);
    return choices;
}

QStringList PresentSerialPortNames() {
    QStringList names;
    for (const SerialPortChoice& choice : PresentSerialPortChoices())
        names.append(choice.path);
    return names;
}

bool SerialPortIsPresent(const QString& path, const QStringList& listed) {
    if (path.isEmpty())
        return false;
    // The list is checked first, with exact case. Only when the path is not listed is it looked up
    // on the system.
    return listed.contains(path, Qt::CaseSensitive) || SerialPortAccess::isPresent(path.toStdString());
}

void SetPresentSerialPortsForTesting(std::function<std::vector<SerialPortInfo>()> listPorts) {
    portListerForTesting() = std::move(listPorts);
}

void SetStableNamesFolderForTesting(const std::string& folder) {
    stableNamesFolderForTesting() = folder;
}
