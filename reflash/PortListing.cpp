/*
 * Builds the port list the library hands out. It starts from the system's ports, which come from
 * an injectable function, puts the host-named port first under its friendly name, and then filters
 * and caps the list with SelectSerialPorts. The named port is state that SetNamedPort and
 * ClearNamedPort set and that every List call reads.
 */
#include "PortListing.h"

#include "HardDrvSerial.h"

#include <SerialPort.h>

#include <algorithm>

namespace reflash {

PortListing::PortListing(std::function<std::vector<SerialPortInfo>()> systemPorts)
    : systemPorts_(std::move(systemPorts)) {
    // A null function falls back to the real system list, so tests can pass their own ports and
    // production can pass nothing.
    if (!systemPorts_)
        systemPorts_ = [] { return SerialPortList::presentPorts(); };
}

void PortListing::SetNamedPort(const std::string& name, const std::string& friendlyName) {
    namedPort_ = name;
    namedFriendlyName_ = friendlyName;
}

void PortListing::ClearNamedPort() {
    namedPort_.clear();
    namedFriendlyName_.clear();
}

std::vector<SerialPortRecord> PortListing::List(bool onlyOpenable, std::size_t maxCount) const {
    const auto canOpen = [](const std::string& name) { return SerialPort::canOpen(name); };
    std::vector<SerialPortInfo> ports = systemPorts_();
    // With a name but no friendly name, nothing is moved or added, so the port keeps the system's
    // own entry.
    if (!namedPort_.empty() && !namedFriendlyName_.empty()) {
        // The system's entry for the same name is dropped so that the port is not listed twice.
        std::erase_if(ports, [this](const SerialPortInfo& port) { return port.name == namedPort_; });
        SerialPortInfo named;
        named.name = namedPort_;
        named.description = namedFriendlyName_;
        named.number = SerialPortList::numberInName(namedPort_);
        ports.insert(ports.begin(), named);
    }
    return SelectSerialPorts(ports, onlyOpenable, maxCount, canOpen);
}

PortLister PortListing::Lister() const {
    // The lister captures this, so the PortListing must outlive every PortLister it returns.
    return [this](bool onlyOpenable, std::size_t maxCount) { return List(onlyOpenable, maxCount); };
}

} // namespace reflash
