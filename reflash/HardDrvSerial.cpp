#include "HardDrvSerial.h"

#include <SerialPortList.h>

#include <chrono>
#include <thread>

namespace reflash {

namespace {

// A write that cannot leave (nobody reads the far side) must not hang the
// update for ever; a 253-byte frame at 115200 bits/s takes 22 ms.
constexpr SerialPort::milliseconds WriteTimeout{5000};

} // namespace

std::uint8_t PortNumberOfName(const std::string& name) {
    const int number = SerialPortList::numberInName(name);
    return number >= 0 && number <= 255 ? static_cast<std::uint8_t>(number) : 0;
}

HardDrvSerial::~HardDrvSerial() {
    Close();
}

void HardDrvSerial::SetPortNumber(std::uint8_t number) {
    portNumber_ = number;
    portName_.clear();
}

void HardDrvSerial::SetPortName(const std::string& name) {
    portName_ = name;
    portNumber_ = PortNumberOfName(name);
}

std::string HardDrvSerial::PortPath() const {
    if (!portName_.empty())
        return portName_;
    if (portNumber_ == 0)
        return {};
#ifdef _WIN32
    return "COM" + std::to_string(portNumber_);
#else
    for (const SerialPortInfo& port : SerialPortList::presentPorts())
        if (port.number == portNumber_)
            return port.name;
    return {};
#endif
}

bool HardDrvSerial::Open() {
    if (open_)
        return true;
    const std::string path = PortPath();
    if (path.empty())
        return false;
    SerialSettings settings;
    settings.baudRate = BaudRate;
    settings.dataBits = 8;
    settings.parity = SerialParity::None;
    settings.stopBits = SerialStopBits::One;
    if (port_.open(path, settings)) {
        open_ = false;
        return false;
    }
    // A port without modem lines (a pseudo-terminal) accepts these as no-ops.
    if (port_.setDtr(true) || port_.setRts(false) || port_.purge()) {
        port_.close();
        open_ = false;
        return false;
    }
    open_ = true;
    return true;
}

bool HardDrvSerial::Close() {
    if (!open_)
        return true;
    // The last frame has left (see Write); on a pseudo-terminal it may still
    // wait for the other end, which purging the output would take back.
    port_.discardInput();
    const std::error_code error = port_.close();
    open_ = port_.isOpen();
    return !error;
}

bool HardDrvSerial::Write(std::span<const std::uint8_t> data) {
    if (!open_)
        return false;
    // Whatever is left of an earlier exchange would be taken for the reply.
    // Only the input is discarded: every write waits until its bytes have
    // left, as a synchronous write does on Windows, so no output is pending
    // here; and discarding output on a pseudo-terminal takes back bytes the
    // other end has not read yet (the first half of the serial number, sent
    // just before the second).
    if (port_.discardInput())
        return false;
    const bool written = !port_.write(data, WriteTimeout) && !port_.waitUntilSent();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return written;
}

bool HardDrvSerial::Read(std::span<std::uint8_t> buffer, std::size_t expected, std::size_t& received) {
    received = 0;
    if (!open_ || buffer.empty())
        return false;
    const SerialPort::ReadResult result =
        port_.read(buffer, expected, SerialPort::milliseconds(FirstByteTimeoutMs),
                   SerialPort::milliseconds(InterByteSilenceMs));
    received = result.count;
    return result.count > 0 && !result.error;
}


bool HardDrvSerial::ReadReply(std::span<std::uint8_t> buffer, std::size_t& received,
                              const std::function<bool(std::span<const std::uint8_t>)>& complete) {
    received = 0;
    if (!open_ || buffer.empty())
        return false;
    // Each read returns after its first byte with whatever has arrived with
    // it; the reply is judged after every piece.
    SerialPort::milliseconds wait(FirstByteTimeoutMs);
    for (;;) {
        const SerialPort::ReadResult result =
            port_.read(buffer.subspan(received), 0, wait, SerialPort::milliseconds(0));
        received += result.count;
        if (result.error)
            return false;
        if (result.count == 0 || received == buffer.size() || complete(buffer.first(received)))
            break;
        wait = SerialPort::milliseconds(InterByteSilenceMs);
    }
    return received > 0;
}

} // namespace reflash
