// The bootloader of a serial model (99, 100, 512, 544, 577, 768) as the
// simulated instrument plays it. In application mode it takes only the
// requests that lead into the bootloader: values 16 and then 18 written to
// the model register (with the function code and layout of the model) and,
// for models 512, 544, 577 and 768, the preparation command (0x65). In
// bootloader mode it answers every request itself:
//
// - identification (0x2B/0x0E): the product code is the bootloader identifier
//   as four hexadecimal digits followed by " BOOTLOADER", the revision the
//   bootloader's own;
// - bootloaders below version 110: function 6 to the model register with the
//   values 2 and 3 (erase, two phases), 17 (commit the image) and 18 (run the
//   application), reads of the model register (2 once a command is done,
//   0xFFFF after a commit of an image that does not check), and legacy
//   blocks (0x48), which carry the whole firmware file, header included;
// - bootloaders from version 110: function 16 to the model register with the
//   values 16 (start of an update), 15 and 18 (leave for the application),
//   and the extended commands 0x2B/0x80 (identifier, firmware version, image
//   size, erase, block, finish), which carry the payload only.
//
// The device checks what it is sent as a bootloader would: a length field
// that does not fit the frame, a block longer than the model's block size or
// leaving a gap, a foreign bootloader identifier or an unknown command value
// get exception 03; a command out of order (a block before the erase, a
// finish before the announced image arrived, an extended command before
// value 16) gets exception 04; a function the mode does not know gets
// exception 01. The CRC has been checked by the framing already: a frame
// with a wrong CRC is never answered.
//
// The image it receives is stored; running the application after a complete
// update reports the new firmware version, which the instrument then shows in
// its revision. Requests and answers are PDUs as in SimulatedInstrument.
#pragma once

#include "SimulatedInstrument.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class InstrumentMode { Application, Bootloader };

struct BootloaderSettings {
    std::uint16_t model = 0; // a serial model of the model table
    // The revision text the bootloader reports; its digits are its version.
    std::string revision = "V1.10";
    InstrumentMode startMode = InstrumentMode::Application;
};

// Whether the simulator can play the bootloader of this model: the serial
// models of the model table.
bool isSimulatedBootloaderModel(std::uint16_t model);

// The product code the application of a serial model reports, from which the
// firmware library derives the bootloader identifier: "0099" and "0100" for
// models 99 and 100, else the bootloader identifier as four hexadecimal
// digits ("0050" for model 512).
std::string applicationProductCode(std::uint16_t model);

// The decimal digits of a revision text read as one number ("V1.10" → 110).
std::uint32_t revisionDigits(const std::string& revision);

class SimulatedBootloader {
public:
    static constexpr std::size_t ImageCapacity = 524288;
    static constexpr std::size_t ModbusImageHeader = 12;
    static constexpr std::uint16_t StatusReady = 2;
    static constexpr std::uint16_t StatusImageRefused = 0xFFFF;

    // settings.model must be a serial model (isSimulatedBootloaderModel).
    explicit SimulatedBootloader(BootloaderSettings settings);

    InstrumentMode mode() const { return mode_; }
    std::uint16_t model() const { return settings_.model; }
    std::uint16_t modelRegister() const { return modelRegister_; }
    std::uint16_t bootloaderIdentifier() const { return bootloaderIdentifier_; }
    std::uint16_t blockSize() const { return blockSize_; }
    std::uint32_t version() const { return version_; }
    // Whether this bootloader speaks the extended commands (version 110 or more).
    bool extended() const { return version_ >= 110; }
    std::string productCode() const;

    // The answer to a request PDU; nothing for a request that is the
    // application's own business (in application mode only).
    std::optional<ModbusPdu> handleRequest(std::span<const std::uint8_t> request);

    // Mode changes, model-register writes, stored images and new firmware
    // versions since the last call, in order.
    std::vector<InstrumentEvent> takeEvents();

    // What arrived since the last erase, as the device holds it.
    const std::vector<std::uint8_t>& receivedImage() const { return received_; }
    // The last image that completed an update (commit or finish).
    const std::vector<std::uint8_t>& storedImage() const { return stored_; }
    // The value pairs of the preparation commands received (first, second).
    const std::vector<std::pair<std::int32_t, std::int32_t>>& preparations() const { return preparations_; }

private:
    enum class Transfer {
        Idle,       // nothing erased: running the application keeps the old one
        EraseBegun, // legacy erase, first phase done
        Erased,     // blocks are taken
        Complete,   // the image was committed or finished
    };

    std::optional<ModbusPdu> applicationRequest(std::span<const std::uint8_t> request);
    ModbusPdu bootloaderRequest(std::span<const std::uint8_t> request);
    ModbusPdu readStatus(std::span<const std::uint8_t> request);
    ModbusPdu legacyCommand(std::span<const std::uint8_t> request);
    ModbusPdu legacyBlock(std::span<const std::uint8_t> request);
    ModbusPdu extendedRegisterCommand(std::span<const std::uint8_t> request);
    ModbusPdu extendedCommand(std::span<const std::uint8_t> request);
    ModbusPdu extendedBlock(std::span<const std::uint8_t> request, std::uint8_t length);
    ModbusPdu runApplication(std::span<const std::uint8_t> echo);

    // Stores n data bytes at offset; an exception code when the block is refused, else 0.
    std::uint8_t storeBlock(std::uint32_t offset, std::span<const std::uint8_t> data);
    void complete(std::optional<std::uint16_t> firmwareVersion);
    void enter(InstrumentMode mode);
    void noteWrite(std::uint16_t value);
    bool checkedModbusImage(std::uint16_t& firmwareVersion) const;

    BootloaderSettings settings_;
    std::uint16_t modelRegister_ = 0;
    std::uint16_t bootloaderIdentifier_ = 0;
    std::uint16_t blockSize_ = 0;
    std::uint32_t version_ = 0;
    InstrumentMode mode_ = InstrumentMode::Application;

    bool requestBegun_ = false; // application mode: value 16 seen, 18 enters the bootloader
    bool sessionOpen_ = false;  // extended: value 16 seen, the extended commands are taken
    Transfer transfer_ = Transfer::Idle;
    std::uint16_t status_ = 0;
    std::optional<std::uint32_t> announcedSize_;
    std::optional<std::uint16_t> announcedVersion_;
    std::optional<std::uint16_t> completedVersion_;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> stored_;
    std::vector<std::pair<std::int32_t, std::int32_t>> preparations_;
    std::vector<InstrumentEvent> events_;
};
