/*
 * Supports the tests that call the library's exported functions. The fixture speeds up the library
 * clock through an environment variable before each test. After each test it terminates the
 * library, clears the HID controller and message pump hooks, and removes the variable. The other
 * helpers build big-endian image files, store and read them in a folder for each test, and make
 * patterned payloads. RunUpdate then drives the update calls in a fixed order and stops at the
 * first one that fails.
 */
#include "ReflashDllSupport.h"

#include "ReflashCrc.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

void SetTimeScaleVariable(const char* scale) {
#ifdef _WIN32
    // Here a null scale sets the variable to an empty value, which _putenv_s treats as removing
    // it, so both branches leave it unset.
    _putenv_s("REFLASH_TIME_SCALE", scale ? scale : "");
#else
    if (scale)
        ::setenv("REFLASH_TIME_SCALE", scale, 1);
    else
        ::unsetenv("REFLASH_TIME_SCALE");
#endif
}

void ReflashDllTest::SetUp() {
    SetTimeScaleVariable("1000");
}

void ReflashDllTest::TearDown() {
    // Undoes what a test may have set, so the next test starts with no hooks and no time scale.
    ReflashTerminate();
    ReflashTestUseHidController(nullptr);
    ReflashSetMessagePump(nullptr, nullptr);
    SetTimeScaleVariable(nullptr);
}

// Header fields are big-endian: a 300-byte payload gives length bytes 00 00 01 2C and a 312-byte
// file.
Bytes ModbusImageBytes(const char* bootloaderDigits, std::uint16_t version, const Bytes& payload) {
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    const std::uint16_t crc = reflash::FrameCrc(payload);
    Bytes file(12 + payload.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    file[4] = static_cast<std::uint8_t>(crc >> 8);
    file[5] = static_cast<std::uint8_t>(crc & 0xFF);
    for (int i = 0; i < 4; ++i)
        file[6 + i] = static_cast<std::uint8_t>(bootloaderDigits[i]);
    file[10] = static_cast<std::uint8_t>(version >> 8);
    file[11] = static_cast<std::uint8_t>(version & 0xFF);
    std::copy(payload.begin(), payload.end(), file.begin() + 12);
    return file;
}

std::string WriteTemporaryFile(const std::string& name, const Bytes& bytes) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Each suite and test gets its own folder, so tests never overwrite each other's files; within
    // one test, reusing a name truncates the earlier file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "reflash-dll-tests" /
                                         (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, because the stream reads nothing.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes PatternPayload(std::size_t size) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return payload;
}

std::string RunUpdate(const std::string& path, std::uint16_t model) {
    if (!ReflashOpen(path.c_str(), 100, model))
        return "open";
    if (ReflashGetError() != 0)
        return "error";
    if (!ReflashIsValidFirmwareFile(model))
        return "valid";
    if (!ReflashEnterBootloaderMode(0, 0))
        return "enter";
    // The bootloader identifier comes from the library's own mapping of the model.
    ReflashSelectDevice(0x2044, 0x0810, ReflashGetBootloaderID(model));
    if (!ReflashInitBootloaderMode())
        return "init";
    if (!ReflashEraseMemory())
        return "erase";
    if (!ReflashWriteMemory())
        return "write";
    if (!ReflashWriteProgramSize(0))
        return "size";
    if (!ReflashEnterAppMode(0, 0))
        return "app";
    if (!ReflashVerifyFirmwareUpdate())
        return "verify";
    return "";
}
