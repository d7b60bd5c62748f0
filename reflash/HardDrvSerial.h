// The serial driver: the instrument's serial port at 115200 bits/s, 8 data
// bits, no parity, one stop bit. Replies are read byte by byte until the line
// falls quiet: 200 ms without a first byte, or 30 ms without a further one,
// end a read. The port is chosen by its number (COM n, as the host passes it)
// or by its name, which on this system is a device path such as /dev/ttyUSB0.
#pragma once

#include "HardDrvInterface.h"

#include <SerialPort.h>

#include <string>

namespace reflash {

class HardDrvSerial : public HardDrvInterface {
public:
    static constexpr int BaudRate = 115200;
    static constexpr int FirstByteTimeoutMs = 200;
    static constexpr int InterByteSilenceMs = 30;

    HardDrvSerial() = default;
    ~HardDrvSerial() override;

    bool Write(std::span<const std::uint8_t> data) override;
    bool Read(std::span<std::uint8_t> buffer, std::size_t expected, std::size_t& received) override;
    // Reads with the same silence limits, but ends as soon as the bytes so
    // far make a complete reply.
    bool ReadReply(std::span<std::uint8_t> buffer, std::size_t& received,
                   const std::function<bool(std::span<const std::uint8_t>)>& complete) override;
    // Opens the chosen port with the line settings above, DTR raised and RTS
    // dropped, both directions purged. True at once when already open.
    bool Open() override;
    // Discards what came in and closes; true when not open or when closing
    // succeeded.
    bool Close() override;
    bool IsOpen() override { return open_; }
    // A serial port never changes into another device: always false.
    bool WaitDeviceListChange() override { return false; }

    // Chooses the port by number (0: none); forgets a name set before.
    void SetPortNumber(std::uint8_t number);
    // Chooses the port by name; its number becomes the first run of digits in
    // the name (0 when it has none or it does not fit a byte).
    void SetPortName(const std::string& name);
    std::uint8_t PortNumber() const { return portNumber_; }
    const std::string& PortName() const { return portName_; }
    // Whether a port has been chosen at all.
    bool HasPort() const { return !portName_.empty() || portNumber_ != 0; }

    // The device the next Open() will use: the name when one was set, else
    // the first listed port with the chosen number; empty when there is none.
    std::string PortPath() const;

    // Why the last port operation failed.
    const std::string& LastErrorText() const { return port_.lastErrorText(); }

private:
    SerialPort port_;
    bool open_ = false;
    std::uint8_t portNumber_ = 0;
    std::string portName_;
};

// The port number the library keeps for a port name: the first run of
// decimal digits, 0 when there is none or it is above 255.
std::uint8_t PortNumberOfName(const std::string& name);

} // namespace reflash
