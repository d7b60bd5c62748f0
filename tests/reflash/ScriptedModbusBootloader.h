// A serial-model instrument written for one test, on the far side of a
// pseudo-terminal (PtyInstrument): its application answers the
// identification and the request into the bootloader (16, then 18), its
// bootloader the extended commands of version 110 and later. A test makes
// it fail where it wants: requests for which `silent` says true go
// unanswered, and `answer` may replace any answer.
#pragma once

#include "PtyInstrument.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ScriptedModbusBootloader {
public:
    struct Settings {
        std::uint8_t address = 1;
        std::uint16_t modelRegister = 1026;
        std::string productCode = "0050"; // bootloader 80, model 512
        std::string bootloaderRevision = "V1.10";
        std::string applicationRevision = "V1.02";
        // The revision the application reports after an update.
        std::string updatedRevision = "V1.10";
        bool inBootloader = false;
    };

    explicit ScriptedModbusBootloader(Settings settings);

    // Leaves a request unanswered when it says so.
    std::function<bool(const Bytes& request)> silent;
    // Answers a request in place of the device when it returns something.
    std::function<std::optional<Bytes>(const Bytes& request)> answer;

    // The device's answer to one request (empty: silence).
    Bytes Answer(const Bytes& request);

    bool InBootloader() const;
    // The extended block frames received, in order.
    std::vector<Bytes> Blocks() const;
    // The data of the blocks by offset, as the device stored them.
    std::vector<std::uint8_t> Image() const;

private:
    Bytes Identification() const;
    Bytes Extended(const Bytes& request);

    Settings settings_;
    mutable std::mutex mutex_;
    bool updated_ = false;
    std::vector<Bytes> blocks_;
    std::vector<std::uint8_t> image_;
};

// The command byte of an extended request (its fifth byte), or -1.
int ExtendedSubCommand(const Bytes& request);
// Whether the request writes value to a register (function 6, 0x47 or 16).
bool WritesValue(const Bytes& request, std::uint16_t value);
