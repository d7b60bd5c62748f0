/*
 * Loads and checks ModbusImage files. LoadModbusImage checks the name, reads at most 512 KiB and
 * passes the bytes to LoadModbusImageFromBytes. That function fills in the header fields first,
 * then checks payload length, identifier digits, CRC and expected bootloader, in that order. Every
 * failure goes through Failed, which drops the bytes but keeps the header fields read so far.
 */
#include "ModbusImage.h"

#include "ModelTable.h"
#include "ReflashCrc.h"
#include "ReflashErrors.h"

#include <fstream>
#include <optional>

namespace reflash {

namespace {

// Parses the span as hexadecimal digits of either case, high digit first; any other byte gives
// nothing. For example, '0150' gives 0x150 = 336.
std::optional<std::uint16_t> FourHexDigits(std::span<const std::uint8_t> text) {
    std::uint16_t value = 0;
    for (const std::uint8_t c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

// Frees the buffer as well as clearing it, so Payload() of a failed image is empty.
ModbusImage Failed(ModbusImage image, std::uint8_t error) {
    image.error = error;
    image.bytes.clear();
    image.bytes.shrink_to_fit();
    return image;
}

} // namespace

std::span<const std::uint8_t> ModbusImage::Payload() const {
    // Guards the subspan, so this returns an empty span once bytes have been emptied by a failure.
    if (bytes.size() < ModbusImageHeaderSize + static_cast<std::size_t>(payloadLength))
        return {};
    return std::span<const std::uint8_t>(bytes).subspan(ModbusImageHeaderSize, payloadLength);
}

bool HasModbusImageExtension(const std::string& path) {
    static const std::string extension = ".cbin";
    // The path only has to end in the suffix, so a path of exactly ".cbin" passes.
    return path.size() >= extension.size() &&
           path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

std::uint16_t ModbusImageBootloader(std::span<const std::uint8_t> contents) {
    if (contents.size() < 10)
        return 0;
    return FourHexDigits(contents.subspan(6, 4)).value_or(0);
}

ModbusImage LoadModbusImageFromBytes(std::span<const std::uint8_t> contents, std::uint16_t model) {
    ModbusImage image;
    if (contents.size() > ModbusImageMaxBytes)
        contents = contents.first(ModbusImageMaxBytes);
    image.bytes.assign(contents.begin(), contents.end());
    image.bytesRead = static_cast<std::uint32_t>(contents.size());
    if (contents.size() < ModbusImageHeaderSize)
        return Failed(std::move(image), ErrorFileUnreadable);

    image.payloadLength = (static_cast<std::uint32_t>(contents[0]) << 24) |
                          (static_cast<std::uint32_t>(contents[1]) << 16) |
                          (static_cast<std::uint32_t>(contents[2]) << 8) | contents[3];
    // Header fields are read before any check, so a failed image still reports them.
    image.firmwareVersion = static_cast<std::uint16_t>((contents[10] << 8) | contents[11]);
    const std::optional<std::uint16_t> bootloader = FourHexDigits(contents.subspan(6, 4));
    image.bootloader = bootloader.value_or(0);

    // The subtraction cannot wrap because contents holds at least the header. Bytes after the
    // payload are allowed.
    if (image.payloadLength == 0 || image.payloadLength > contents.size() - ModbusImageHeaderSize)
        return Failed(std::move(image), ErrorFileUnreadable);
    if (!bootloader)
        return Failed(std::move(image), ErrorFileUnreadable);
    const std::uint16_t declaredCrc = static_cast<std::uint16_t>((contents[4] << 8) | contents[5]);
    // The CRC covers the payload only, never the header.
    if (FrameCrc(contents.subspan(ModbusImageHeaderSize, image.payloadLength)) != declaredCrc)
        return Failed(std::move(image), ErrorFileUnreadable);
    // The bootloader is checked only after the file itself has passed every other check.
    if (ExpectedBootloader(model, image.firmwareVersion) != image.bootloader)
        return Failed(std::move(image), ErrorBootloaderMismatch);
    image.error = ErrorNone;
    return image;
}

ModbusImage LoadModbusImage(const std::string& path, std::uint16_t model) {
    ModbusImage unreadable;
    unreadable.error = ErrorFileUnreadable;
    if (!HasModbusImageExtension(path))
        return unreadable;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return unreadable;
        std::vector<std::uint8_t> contents(ModbusImageMaxBytes);
        file.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
        // A file shorter than the buffer sets failbit and eofbit, which is normal here. Only bad()
        // counts as a read failure, and gcount gives the bytes actually read.
        if (file.bad())
            return unreadable;
        contents.resize(static_cast<std::size_t>(file.gcount()));
        return LoadModbusImageFromBytes(contents, model);
    } catch (const std::exception&) {
        return unreadable;
    }
}

} // namespace reflash
