// The serial ports the library works with: the system's list (Bluetooth
// ports left out) and, where the host named a port itself, that port with
// the friendly name the host gave it. A pseudo-terminal or an adapter whose
// description does not name the instrument thus takes part in the port
// checks and scans, which find the instrument's port by its friendly name.
#pragma once

#include "SerialPortRecords.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace reflash {

// Lists at most maxCount ports; with onlyOpenable only those that can be
// opened now.
using PortLister = std::function<std::vector<SerialPortRecord>(bool onlyOpenable, std::size_t maxCount)>;

class PortListing {
public:
    // The system's ports are read through systemPorts; null: the real list.
    explicit PortListing(std::function<std::vector<SerialPortInfo>()> systemPorts = nullptr);

    // The port the host named, and how it is to be listed: with a friendly
    // name, the port is listed first under that name (replacing the system's
    // description, or added when the system does not list it, as for a
    // pseudo-terminal); without one, it is listed as the system lists it.
    void SetNamedPort(const std::string& name, const std::string& friendlyName);
    void ClearNamedPort();

    std::vector<SerialPortRecord> List(bool onlyOpenable, std::size_t maxCount) const;
    PortLister Lister() const;

private:
    std::function<std::vector<SerialPortInfo>()> systemPorts_;
    std::string namedPort_;
    std::string namedFriendlyName_;
};

} // namespace reflash
