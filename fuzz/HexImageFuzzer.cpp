// Feeds arbitrary bytes to the hex image loader as a file's contents, for a
// model without and a model with firmware-version rules. Whatever the bytes,
// the load ends in an error code: no crash, no read out of bounds.
#include "HexImage.h"
#include "ReflashErrors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::uint16_t model : {800, 69}) {
        const reflash::HexImage image = reflash::LoadHexImageFromText(text, model);
        if (image.error == reflash::ErrorNone && !image.headerFound)
            std::abort(); // a load without header must not pass
        (void)image.HeaderBootloader();
        (void)image.HeaderFirmwareVersion();
    }
    return 0;
}
