// The bootloader commands as exchanges over a driver: send a frame, wait for
// its reply, retry. A reply counts only when it belongs to its request (CRC,
// address, function code, echoed fields; BootloaderFrames.h); anything else
// that arrives is passed over while the wait lasts. Frames and reply checks come from BootloaderFrames; the
// waits run on the given clock. Register commands and legacy blocks pump the
// host's messages between reads; the others do not.
#pragma once

#include "BootloaderFrames.h"
#include "HardDrvInterface.h"
#include "HardDrvSerial.h"
#include "ReflashClock.h"

#include <cstdint>
#include <optional>
#include <span>

namespace reflash {

// How long one send waits for its echo reply.
inline constexpr std::uint32_t EchoTimeoutMs = 5000;
// How long an identification waits for the first data.
inline constexpr std::uint32_t IdentificationTimeoutMs = 5000;
inline constexpr std::uint32_t ExtendedCommandTimeoutMs = 10000;
inline constexpr std::uint32_t ExtendedBlockTimeoutMs = 500;

// Sends the identification request once and reads until data arrives or 5 s
// have passed; nothing when the send fails, nothing arrives, or the reply
// does not parse (CRC included).
std::optional<Identification> Identify(HardDrvInterface& serial, ReflashClock& clock, std::uint8_t address);

enum class RegisterLayout { Single, Multiple };

// Writes value to reg with the layout and function code: up to `attempts`
// sends, each followed by up to 5 s of reading for an 8-byte echo reply
// (pumping messages). Sent only through a driver that is not in HID mode and
// has its port open. With awaitEcho false nothing is read and the result is
// false: the device may answer late or not at all, and the caller goes on.
bool WriteRegister(HardDrvInterface& working, ReflashClock& clock, std::uint8_t address,
                   RegisterLayout layout, std::uint8_t function, std::uint16_t reg, std::uint16_t value,
                   int attempts, bool awaitEcho);

// Reads one register: 3 sends × 5 s for its 7-byte reply; the value is its
// bytes 3 and 4. Same driver conditions as WriteRegister.
std::optional<std::uint16_t> ReadRegister(HardDrvInterface& working, ReflashClock& clock,
                                          std::uint8_t address, std::uint16_t reg);

// Opens the chosen port (none chosen, or it does not open: nothing sent),
// reads registers 0 and 1 (3 sends × 5 s for the 9-byte reply, bytes 3 to 6
// big-endian) and closes the port again, whatever the outcome.
std::optional<std::uint32_t> ReadSerialNumber(HardDrvSerial& serial, ReflashClock& clock,
                                              std::uint8_t address);

// Writes the serial number in two frames, high half first, each sent up to 3
// times until a send succeeds; no reply is read. The port must be open.
bool WriteSerialNumber(HardDrvInterface& serial, std::uint8_t address, std::uint32_t serialNumber);

// Sends the bootloader entry frame up to 3 times until a send succeeds.
bool SendBootloaderEntry(HardDrvInterface& serial, std::uint8_t address, std::uint8_t entryCode);

// Opens the chosen port (none chosen, or it does not open: false, nothing
// sent) and sends the preparation command: 3 sends × 5 s for a 6-byte echo.
// True when it was answered; the update goes on either way.
bool SendPreparation(HardDrvSerial& serial, ReflashClock& clock, std::uint8_t address,
                     std::int32_t firstValue, std::int32_t secondValue);

// Sends one legacy block once and waits up to 5 s (pumping messages) for its
// 10-byte echo; an exception reply fails at once.
bool SendLegacyBlock(HardDrvInterface& driver, ReflashClock& clock, std::uint8_t address,
                     std::uint32_t offset, std::span<const std::uint8_t> data);

// Sends an extended command and reads until a reply arrives or timeoutMs has
// passed, then judges the reply against the request. A checked reply ends
// the read as soon as it is whole; anything else is read until the line
// falls quiet.
ExtendedOutcome ExtendedExchange(HardDrvInterface& serial, ReflashClock& clock,
                                 std::span<const std::uint8_t> request, std::uint32_t timeoutMs);

} // namespace reflash
