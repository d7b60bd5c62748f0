// Feeds arbitrary bytes to the ".cbin" loader as a file's contents. Whatever
// the bytes (lying lengths included), the load ends in an error code and an
// accepted image's payload lies inside what was read.
#include "ModbusImage.h"
#include "ReflashErrors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::uint16_t model : {99, 512}) {
        const reflash::ModbusImage image = reflash::LoadModbusImageFromBytes({data, size}, model);
        if (image.error == reflash::ErrorNone && image.Payload().size() != image.payloadLength)
            std::abort();
        (void)reflash::ModbusImageBootloader({data, size});
    }
    return 0;
}
