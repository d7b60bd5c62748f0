// Feeds arbitrary bytes to the simulated instrument as a client would send
// them: cut into requests by the RTU or the Modbus TCP stream and answered
// one by one. Whatever arrives, the simulator must neither crash nor read or
// write outside its buffers, and every answer must be a well-formed frame.
// The first byte chooses the framing and where the input is split into the
// pieces that arrive; the rest is the byte stream.
#include "RequestFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

InstrumentProfile fuzzProfile() {
    InstrumentProfile profile;
    profile.deviceIdentifier = 120;
    for (std::uint16_t address : {0, 1, 2, 3, 4, 5, 16, 17, 30, 40, 41})
        profile.registers.push_back({"R" + std::to_string(address), address, 0});
    profile.readOnlyAddresses = {0, 1, 2};
    profile.addressRegister = 30;
    profile.authenticationRegister = 40;
    profile.extensionAddress = 0x200;
    profile.accessCode = 1234;
    profile.productCode = "0120";
    profile.revision = "V1.31";
    return profile;
}

void checkAnswer(const ModbusBytes& answer, bool rtu) {
    if (answer.empty())
        return;
    if (rtu && (answer.size() < 5 || answer.size() > 256))
        std::abort();
    if (!rtu && (answer.size() < 9 || answer.size() != 6u + (answer[4] << 8 | answer[5])))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool rtu = (data[0] & 1) == 0;
    const std::size_t piece = 1 + (data[0] >> 1);
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    SimulatedInstrument instrument(fuzzProfile(), 1);
    instrument.setFailingAddresses({5});
    RtuRequestStream rtuStream;
    ModbusTcpRequestStream tcpStream;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::span<const std::uint8_t> bytes = stream.subspan(at, std::min(piece, stream.size() - at));
        if (rtu) {
            rtuStream.append(bytes);
            while (const std::optional<ModbusBytes> request = rtuStream.next())
                checkAnswer(answerRtuRequest(instrument, *request), true);
        } else {
            tcpStream.append(bytes);
            while (const std::optional<ModbusBytes> request = tcpStream.next())
                checkAnswer(answerModbusTcpRequest(instrument, *request), false);
        }
        instrument.takeEvents();
    }
    if (rtu) {
        while (const std::optional<ModbusBytes> request = rtuStream.nextAtSilence())
            checkAnswer(answerRtuRequest(instrument, *request), true);
    }
    return 0;
}
