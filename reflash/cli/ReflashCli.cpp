// reflash-cli: looks at firmware files, serial ports and instrument models
// the way the firmware library does, and updates an instrument's firmware.
//
//   reflash-cli check FILE --model M   load FILE for model M (name or number)
//   reflash-cli ports [--openable]     the serial ports the library lists
//   reflash-cli models                 the model table
//   reflash-cli flash FILE --model M --port DEV [--port-description TEXT]
//                                      the whole update through ReflashDll
#include "CommandFlash.h"
#include "FirmwareFile.h"
#include "ModelTable.h"
#include "SerialPortRecords.h"
#include "VersionOption.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using namespace reflash;

namespace {

constexpr int ExitUsage = 2;

int Usage() {
    std::fputs("usage: reflash-cli check FILE --model MODEL\n"
               "       reflash-cli ports [--openable]\n"
               "       reflash-cli models\n"
               "       reflash-cli flash FILE --model MODEL --port DEV [--port-description TEXT]\n",
               stderr);
    return ExitUsage;
}

// A model given by its number, else by a text that names it.
std::uint16_t ModelOfArgument(std::string_view text) {
    if (!text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string_view::npos) {
        const unsigned long number = std::stoul(std::string(text));
        if (number <= 0xFFFF)
            return static_cast<std::uint16_t>(number);
    }
    return ModelFromName(text);
}

int Check(int argc, char** argv) {
    std::string path;
    std::string model;
    bool modelGiven = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
            model = argv[++i];
            modelGiven = true;
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (path.empty() || !modelGiven)
        return Usage();
    const FirmwareFile file = LoadFirmwareFile(path, ModelOfArgument(model));
    std::printf("error: %u\nbootloader: %u\nfirmware: %u\n", file.error, file.DeclaredBootloader(),
                file.DeclaredFirmwareVersion());
    return file.error == 0 ? 0 : 1;
}

int Ports(int argc, char** argv) {
    bool onlyOpenable = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--openable") == 0)
            onlyOpenable = true;
        else
            return Usage();
    }
    // The host's array holds at most 255 entries: the count is one byte.
    for (const SerialPortRecord& port : ListSerialPorts(onlyOpenable, 255))
        std::printf("%u\t%s\t%s\n", port.number, port.name.c_str(), port.friendlyName.c_str());
    return 0;
}

int Models() {
    std::printf(
        "model\tname\tbootloader\ttransport\tframe address\tapplication start\tblock size\taddress unit\n");
    for (const ModelEntry& row : ModelRows())
        std::printf("%u\t%s\t%u\t%s\t%u\t0x%04X\t%u\t%u\n", row.modelIdentifier, row.name,
                    row.bootloaderIdentifier, IsSerialModel(row.modelIdentifier) ? "serial" : "hid",
                    row.frameAddress, row.applicationStart, row.blockSize, row.addressUnit);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (answerVersionOption(argc, argv, "reflash-cli"))
        return 0;
    if (argc < 2)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "check")
        return Check(argc, argv);
    if (command == "ports")
        return Ports(argc, argv);
    if (command == "models" && argc == 2)
        return Models();
    if (command == "flash")
        return Flash(argc, argv);
    return Usage();
}
