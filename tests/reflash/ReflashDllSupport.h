// Shared by the tests that drive the firmware library through its exported
// C functions (the test build, libReflashDllTest): a fixture that runs the
// library's clock 1000 times faster and leaves the library in its initial
// state, ".cbin" images made on the spot, and the update in the order
// Vantrel's firmware window calls it.
#pragma once

#include "ReflashDll.h"
#include "ReflashTestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ReflashDllTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Sets REFLASH_TIME_SCALE, which ReflashInit reads (null: unsets it).
void SetTimeScaleVariable(const char* scale);

// A ".cbin" image: payload length, payload CRC, the bootloader identifier as
// four hexadecimal digits, the firmware version, the payload.
Bytes ModbusImageBytes(const char* bootloaderDigits, std::uint16_t version, const Bytes& payload);
// Writes bytes to a new file in the test's temporary folder; returns its path.
std::string WriteTemporaryFile(const std::string& name, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
// A payload whose bytes differ from block to block.
Bytes PatternPayload(std::size_t size);

// Runs the update after ReflashInit and the port choice: open, error check,
// file check, then each step only after the previous one succeeded. Returns
// the name of the first call that failed ("open", "error", "valid",
// "enter", "init", "erase", "write", "size", "app", "verify"), or "" when the
// update completed.
std::string RunUpdate(const std::string& path, std::uint16_t model);
