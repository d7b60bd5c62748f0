// The simulated instrument: its register bank, its Modbus address and access
// code, and what it answers to one request. Requests and answers here are
// Modbus PDUs (function code first, no address, no checksum); the framings of
// RequestFraming.h wrap them. No input/output happens here.
//
// Function codes: 3 and 4 read the bank (both the same registers), 6 and 16
// write it, 70 reads the access code at the extension address, 71 takes a
// password at the access-password register and then a new access code at the
// extension address, 43 with MEI type 14 answers the identification texts.
// Exception answers: 01 unknown function code, 02 address that the
// description does not name (or that refuses the request), 03 malformed
// request or refused value, 04 an address marked to fail.
#pragma once

#include "InstrumentProfile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

using ModbusPdu = std::vector<std::uint8_t>;

enum ModbusException : std::uint8_t {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    ServerDeviceFailure = 0x04,
    GatewayTargetFailedToRespond = 0x0B,
};

// Something a request changed, for the simulator's report on stdout.
struct InstrumentEvent {
    enum Kind {
        RegisterWritten,   // a register received a value (function 6 or 16)
        AddressChanged,    // the instrument answers at a new Modbus address from now on
        AccessCodeChanged, // a password change (function 71) set a new access code
        ModeChanged,       // the instrument left its application for its bootloader (value 1) or back (0)
        ImageStored,       // the bootloader completed an update; value: the bytes of the image
        FirmwareChanged,   // the application now runs this firmware version (value)
    };
    Kind kind = RegisterWritten;
    std::uint16_t address = 0; // the register (RegisterWritten)
    std::int32_t value = 0;    // the value written or the new code (signed 16-bit), or the new address

    friend bool operator==(const InstrumentEvent&, const InstrumentEvent&) = default;
};

// "write ADDR=VALUE", "address N", "access-code N", "mode bootloader" or
// "mode application", "image N" (bytes), "firmware N"; numbers in decimal,
// register values and access codes as signed 16-bit numbers (as Vantrel
// reads them).
std::string formatEvent(const InstrumentEvent& event);

class SimulatedBootloader;

class SimulatedInstrument {
public:
    // modbusAddress: 1 to 255.
    SimulatedInstrument(InstrumentProfile profile, std::uint8_t modbusAddress);
    ~SimulatedInstrument();
    SimulatedInstrument(SimulatedInstrument&&) noexcept;
    SimulatedInstrument& operator=(SimulatedInstrument&&) noexcept;

    // Gives the instrument the bootloader of a serial model: it then takes
    // the requests that lead into the bootloader and, once there, every
    // request (see SimulatedBootloader.h). A firmware update it completes
    // changes the revision of the identification.
    void attachBootloader(std::unique_ptr<SimulatedBootloader> bootloader);
    // Null when the instrument has none.
    const SimulatedBootloader* bootloader() const { return bootloader_.get(); }

    const InstrumentProfile& profile() const { return profile_; }

    // Serves a changed description from now on, as an instrument whose
    // firmware was swapped under a running session: a register that still
    // exists (same UniqueIdentifier) keeps its current value, wherever its
    // address now is, unless it is an identification register, which answers
    // the new description's numbers; new registers take their starting
    // values, and addresses the description no longer names are refused. The
    // Modbus address stays, and so does an access code set by a password
    // change or a revision set by a firmware update; otherwise the new
    // profile's code and revision apply.
    void replaceProfile(InstrumentProfile profile);
    std::uint8_t modbusAddress() const { return modbusAddress_; }
    std::optional<std::uint16_t> accessCode() const { return profile_.accessCode; }

    // What a read of the register address answers; none for an address the
    // description does not name. The address register answers the current
    // Modbus address, the access-password register the access code (0 when
    // the instrument has none).
    std::optional<std::uint16_t> readRegister(std::uint16_t address) const;

    // Sets a register's value by UniqueIdentifier (exact, else ignoring
    // letter case), as an initial value. False when no physical register has
    // that name, and for the address and access-password registers, whose
    // values follow the Modbus address and the access code.
    bool presetRegister(const std::string& uniqueIdentifier, std::uint16_t value);

    // Runs this firmware version from now on: the firmware-version
    // identification register and the revision of the identification answer
    // it, and a FirmwareChanged event tells it.
    void setFirmwareVersion(std::uint16_t version);
    // Before every request, runs the firmware version the file holds (see
    // FirmwareVersionFile.h) when it differs from the one last taken from
    // it: a re-flash done by another program reaches the instrument so.
    void followFirmwareVersionFile(std::string path) { firmwareVersionFile_ = std::move(path); }

    // Requests touching these addresses get exception 04.
    void setFailingAddresses(std::set<std::uint16_t> addresses) { failingAddresses_ = std::move(addresses); }

    // Carries out one request PDU and returns the answer PDU (an exception
    // answer when refused; the request is then not carried out at all).
    ModbusPdu handleRequest(std::span<const std::uint8_t> request);

    // The events since the last call, in order.
    std::vector<InstrumentEvent> takeEvents();

private:
    ModbusPdu readRegisters(std::uint8_t function, std::span<const std::uint8_t> request);
    ModbusPdu writeSingle(std::span<const std::uint8_t> request);
    ModbusPdu writeMultiple(std::span<const std::uint8_t> request);
    ModbusPdu readAccessCode(std::span<const std::uint8_t> request);
    ModbusPdu writePrivate(std::span<const std::uint8_t> request);
    ModbusPdu readIdentification(std::span<const std::uint8_t> request);

    // Why a write of the value at the address would be refused; 0 when it is accepted.
    std::uint8_t refusalOfWrite(std::uint16_t address, std::uint16_t value) const;
    void storeWrite(std::uint16_t address, std::uint16_t value);
    bool touchesFailingAddress(std::uint32_t first, std::uint32_t count) const;

    InstrumentProfile profile_;
    std::uint8_t modbusAddress_;
    std::map<std::uint16_t, std::uint16_t> bank_;
    std::set<std::uint16_t> failingAddresses_;
    // Set by the right password at the access-password register (function
    // 71); the next function 71 at the extension address may then change the
    // access code.
    bool passwordAccepted_ = false;
    // The access code or the revision changed while serving (function 71, a
    // firmware update): a new profile does not take them back.
    bool accessCodeChanged_ = false;
    bool revisionChanged_ = false;
    std::vector<InstrumentEvent> events_;
    std::unique_ptr<SimulatedBootloader> bootloader_;
    // --firmware-version-file, and the version last taken from it.
    std::string firmwareVersionFile_;
    std::optional<std::uint16_t> versionFromFile_;
};

// The exception answer to a request with this function code.
ModbusPdu exceptionAnswer(std::uint8_t function, std::uint8_t exceptionCode);

// The answer to a Read Device Identification request (43, MEI type 14) with
// these four objects: read codes 1 to 3 stream from the object asked for,
// code 4 returns one object.
ModbusPdu identificationAnswer(std::span<const std::uint8_t> request,
                               const std::array<std::string, 4>& objects);
