/*
 * Builds the bytes for one request by applying the faults in a fixed order: echo, drop, CRC
 * damage, noise, then the mid-answer cut. The answer counter is the only state carried from one
 * call to the next.
 */
#include "FaultInjection.h"

OutgoingBytes FaultInjector::shape(Framing framing, std::span<const std::uint8_t> request,
                                   std::vector<std::uint8_t> answer) {
    OutgoingBytes out;
    out.delay = settings_.delay;
    if (settings_.echo && isRtuFraming(framing))
        out.bytes.assign(request.begin(), request.end());
    if (answer.empty())
        return out;

    // Silent requests are not counted: with dropEvery 3, the third and sixth answers actually
    // produced are dropped, however many silent requests came between. A dropped answer still
    // sends its echo.
    ++answers_;
    if (settings_.dropEvery && answers_ % settings_.dropEvery == 0)
        return out;
    if (settings_.corruptCrcEvery && answers_ % settings_.corruptCrcEvery == 0 && isRtuFraming(framing))
        answer.back() ^= 0xFF;
    out.bytes.insert(out.bytes.end(), settings_.noiseBytes, NoiseByte);
    if (settings_.closeMidAnswer && isTcpFraming(framing)) {
        // A 9-byte answer keeps its first 4 bytes, after any noise, and then the connection is
        // closed.
        answer.resize(answer.size() / 2);
        out.closeAfter = true;
    }
    out.bytes.insert(out.bytes.end(), answer.begin(), answer.end());
    return out;
}
