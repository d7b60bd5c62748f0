// Feeds arbitrary bytes to the answer parsers of both Modbus links: whatever
// an instrument, a gateway or line noise sends, parsing must end in a verdict
// without reading or writing outside the answer or the caller's buffer.
// The first three bytes choose the parser, the request's function code and
// its count; the rest is the answer. The values buffer holds exactly count
// elements, so that a store past it is caught.
#include "CModBusTCP.h"
#include "ModbusFrames.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr std::uint16_t FunctionCodes[] = {1, 2, 3, 4, 5, 6, 16, 70, 71};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const std::uint8_t parser = data[0] % 3;
    // Mostly the codes the links use; sometimes any byte at all.
    const std::uint16_t functionCode = data[1] < 200 ? FunctionCodes[data[1] % std::size(FunctionCodes)]
                                                     : static_cast<std::uint16_t>(data[1]);
    const std::uint16_t count = data[2];
    const std::span<const std::uint8_t> answer(data + 3, size - 3);
    std::vector<std::int16_t> values(count);

    switch (parser) {
    case 0:
        ParseRtuAnswer(answer, functionCode, count, values);
        break;
    case 1:
        RtuOverTcpRestLength(answer, functionCode);
        ParseRtuOverTcpAnswer(answer, functionCode, values);
        break;
    default: {
        const std::size_t maxBody = CModBusTCP::BufferSize - MbapHeaderLength;
        if (const auto length = ModbusTcpBodyLength(answer, maxBody); length && answer.size() >= 6 + *length)
            ParseModbusTcpBody(answer.subspan(6, *length), functionCode, values);
        ParseModbusTcpAnswer(answer, functionCode, values, maxBody);
        break;
    }
    }
    return 0;
}
