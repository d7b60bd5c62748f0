/*
 * Plays the device on the far side of the serial line. Answer first lets the test's silent and
 * answer hooks act, then drops frames for another address or with a bad CRC. Under the mutex it
 * then dispatches on the function code. Writing 18 to a register toggles between application and
 * bootloader mode; leaving the bootloader after any block arrived marks the device updated, so
 * later identifications report the updated revision. Block frames are recorded and copied into an
 * image by offset, and the accessors return copies of both.
 */
#include "ScriptedModbusBootloader.h"

#include "ReflashCrc.h"

namespace {

constexpr std::uint8_t Identification = 0x2B;
constexpr std::uint8_t MeiIdentification = 0x0E;
constexpr std::uint8_t MeiBootloader = 0x80;
// Extended sub-command that carries a data block.
constexpr std::uint8_t SubBlock = 0x04;

// Every answer is built by value and gets its CRC here in one step.
Bytes Closed(Bytes frame) {
    reflash::AppendFrameCrc(frame);
    return frame;
}

// Reads a big-endian word: bytes 04 02 give 1026.
std::uint16_t Word(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

} // namespace

int ExtendedSubCommand(const Bytes& request) {
    // Returns -1 for a frame under seven bytes, another function or another MEI type; the
    // sub-command byte itself is not checked.
    if (request.size() < 7 || request[1] != Identification || request[2] != MeiBootloader)
        return -1;
    return request[4];
}

bool WritesValue(const Bytes& request, std::uint16_t value) {
    // Tells the layouts apart by length alone: an 8-byte single write holds the value at bytes
    // 4-5, and an 11-byte multiple write holds it at 7-8. Function 0x47 matches either.
    if (request.size() == 8 && (request[1] == 0x06 || request[1] == 0x47))
        return Word(request, 4) == value;
    if (request.size() == 11 && (request[1] == 0x10 || request[1] == 0x47))
        return Word(request, 7) == value;
    return false;
}

ScriptedModbusBootloader::ScriptedModbusBootloader(Settings settings) : settings_(std::move(settings)) {}

bool ScriptedModbusBootloader::InBootloader() const {
    std::lock_guard lock(mutex_);
    return settings_.inBootloader;
}

std::vector<Bytes> ScriptedModbusBootloader::Blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
}

std::vector<std::uint8_t> ScriptedModbusBootloader::Image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

// Runs with mutex_ already held by Answer.
Bytes ScriptedModbusBootloader::Identification() const {
    const std::string productCode =
        settings_.inBootloader ? settings_.productCode + " BOOTLOADER" : settings_.productCode;
    const std::string revision = settings_.inBootloader ? settings_.bootloaderRevision
                                 : updated_             ? settings_.updatedRevision
                                                        : settings_.applicationRevision;
    // The last header byte is the object count and matches the four objects appended below, each
    // as id, length, text.
    Bytes frame{settings_.address, ::Identification, MeiIdentification, 0x01, 0x01, 0x00, 0x00, 0x04};
    const std::string objects[] = {"Kelda", productCode, revision, "512"};
    for (std::uint8_t id = 0; id < 4; ++id) {
        frame.push_back(id);
        frame.push_back(static_cast<std::uint8_t>(objects[id].size()));
        frame.insert(frame.end(), objects[id].begin(), objects[id].end());
    }
    return Closed(frame);
}

Bytes ScriptedModbusBootloader::Extended(const Bytes& request) {
    const std::uint8_t sub = request[4];
    // Layout: offset as two words at bytes 5 and 7, length at 9, data from 11. For example, offset
    // 240 and length 240 grow the image to 480 bytes. Shorter frames are only acknowledged.
    if (sub == SubBlock && request.size() >= 13) {
        blocks_.push_back(request);
        const std::uint32_t offset = static_cast<std::uint32_t>(Word(request, 5)) << 16 | Word(request, 7);
        const std::uint16_t length = Word(request, 9);
        if (image_.size() < offset + length)
            image_.resize(offset + length);
        std::copy_n(request.begin() + 11, length, image_.begin() + offset);
    }
    // Every extended request, block or not, is acknowledged with its sub-command echoed.
    return Closed({settings_.address, ::Identification, MeiBootloader, 0x01, sub});
}

Bytes ScriptedModbusBootloader::Answer(const Bytes& request) {
    // The hooks run before the address and CRC checks and without the mutex, so a test can silence
    // or replace any frame, even a malformed one.
    if (silent && silent(request))
        return {};
    if (answer)
        if (std::optional<Bytes> replaced = answer(request))
            return *replaced;
    if (request.size() < 4 || request[0] != settings_.address || !reflash::HasValidFrameCrc(request))
        return {};
    std::lock_guard lock(mutex_);
    switch (request[1]) {
    case ::Identification:
        if (request[2] == MeiIdentification)
            return Identification();
        if (request[2] == MeiBootloader && settings_.inBootloader)
            return Extended(request);
        return {};
    case 0x65: // preparation: its first four bytes
        // The earlier size check guarantees these four bytes exist.
        return Closed(Bytes(request.begin(), request.begin() + 4));
    case 0x03:
        // Any read, whatever register it names, returns one register holding 2.
        return Closed({settings_.address, 0x03, 0x02, 0x00, 0x02});
    case 0x06:
    case 0x47:
    case 0x10: {
        // Six bytes: address and function, then for 0x06 the register and value, for 0x10 the
        // register and count.
        Bytes echo(request.begin(), request.begin() + 6);
        if (WritesValue(request, 18)) {
            // Leaves for the other mode after the answer.
            if (settings_.inBootloader)
                updated_ = !image_.empty();
            settings_.inBootloader = !settings_.inBootloader;
        }
        return Closed(echo);
    }
    default:
        return {};
    }
}
