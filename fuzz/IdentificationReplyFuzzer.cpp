// Feeds arbitrary bytes to everything the library takes from a device: the
// identification reply and what is derived from it, the other Modbus reply
// checks, the HID info answer and a HID report descriptor. No crash, no read
// out of bounds, whatever the device sends.
#include "BootloaderFrames.h"
#include "HidReportDescriptor.h"
#include "HidReports.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> reply(data, size);
    if (const std::optional<reflash::Identification> identification =
            reflash::ParseIdentificationReply(reply)) {
        for (const std::string& text : identification->texts)
            if (text.size() > reflash::IdentificationTextLength)
                std::abort();
        (void)reflash::BootloaderFromIdentification(*identification);
        (void)reflash::IsBootloaderProductCode(identification->ProductCode());
        (void)reflash::VersionDigits(identification->Revision());
    }
    const reflash::Frame request = reflash::ExtendedErase(0x07);
    (void)reflash::ExtendedReplyOutcome(request, reply);
    const reflash::Frame write = reflash::WriteSingleRegister(0x01, 0x06, 1026, 16);
    (void)reflash::IsEchoReplyTo(write, reply);
    (void)reflash::IsExceptionReplyTo(write, reply);
    (void)reflash::RegisterValueOfReply(reflash::ReadRegisterRequest(0x01, 1026), reply);
    (void)reflash::SerialNumberOfReply(reflash::ReadSerialNumberRequest(0x01), reply);
    (void)reflash::ParseHidInfoReply(reply);
    (void)reflash::OutputReportLengthOf(reply);
    return 0;
}
