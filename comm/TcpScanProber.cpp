/*
 * Probes over one TCP connection, either as Modbus TCP with a new transaction number per probe or
 * as RTU frames on the stream. A probe reconnects if the socket was closed and drops stale input.
 * It sends once, with one retry after reconnecting. It then reads until the matching judge finds
 * an answer or exception, the peer hangs up, the buffer fills or the deadline passes. Gateway
 * exceptions 0A and 0B count as absence; any other exception means a device refused.
 */
#include "TcpScanProber.h"

#include "ModbusFrames.h"

#include <array>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Room for the answer and any late frames before it; a full buffer ends the probe as absent.
constexpr std::size_t ReceiveCapacity = 1024;
// Opening and each reconnect wait at most this long, whatever the probe's time-out.
constexpr milliseconds ConnectTimeout(3000);
constexpr std::uint8_t GatewayPathUnavailable = 0x0A;
constexpr std::uint8_t GatewayTargetFailedToRespond = 0x0B;

// Big-endian 16-bit word at index and index+1, as MBAP fields and registers are sent.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::uint16_t>((bytes[index] << 8) | bytes[index + 1]);
}

} // namespace

ProbeVerdict JudgeModbusTcpProbeAnswer(std::span<const std::uint8_t> received, std::uint16_t transaction,
                                       std::uint8_t unit, const ProbeRead& read,
                                       std::vector<std::int16_t>& values, std::uint8_t& exceptionCode) {
    const auto functionCode = static_cast<std::uint8_t>(read.functionCode);
    std::size_t offset = 0;
    // Each pass steps over one whole frame; an incomplete frame at the end means waiting for more
    // bytes.
    while (received.size() - offset >= MbapHeaderLength) {
        const auto frame = received.subspan(offset);
        // The length counts from the unit byte on: a read of 2 registers has 1 + 1 + 1 + 4 = 7.
        const std::size_t length = wordAt(frame, 4);
        if (frame.size() < MbapHeaderLength + length)
            return ProbeVerdict::Pending;
        offset += MbapHeaderLength + length;
        // A frame is skipped, its bytes already passed by offset, if it has another transaction, a
        // nonzero protocol, another unit, or is too short to hold unit, function and one more
        // byte.
        if (wordAt(frame, 0) != transaction || wordAt(frame, 2) != 0 || length < 3 || frame[6] != unit)
            continue;
        if (frame[7] == functionCode && frame[8] == 2 * read.count && length == 3 + 2u * read.count) {
            values.clear();
            for (std::size_t i = 0; i < read.count; ++i)
                values.push_back(static_cast<std::int16_t>(wordAt(frame, 9 + 2 * i)));
            return ProbeVerdict::Answer;
        }
        // An exception PDU is exactly unit, function code with the top bit set, and the code, so
        // its length is 3.
        if (frame[7] == (functionCode | 0x80) && length == 3) {
            exceptionCode = frame[8];
            return ProbeVerdict::Exception;
        }
    }
    return ProbeVerdict::Pending;
}

std::string TcpScanProber::open(const LineSetting&) {
    return connect();
}

std::string TcpScanProber::connect() {
    const TcpConnectResult result = socket_.connect(host_, port_, ConnectTimeout);
    if (result.status == TcpConnectStatus::Connected)
        return {};
    if (!result.resolutionMessage.empty())
        return result.resolutionMessage;
    return "cannot connect to " + host_ + ":" + std::to_string(port_);
}

ProbeAnswer TcpScanProber::probe(std::uint8_t address, const ProbeRead& read, microseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    ProbeAnswer answer;
    if (!socket_.isOpen()) {
        // A hang-up in an earlier probe closed the socket, so the connection is made again here.
        if (std::string failure = connect(); !failure.empty()) {
            answer.outcome = ProbeOutcome::PortFailed;
            answer.failure = std::move(failure);
            return answer;
        }
    }
    // A late answer to the probe before must not pass for this one's.
    socket_.discardPending();
    // Wraps from 65535 to 0; RTU framing does not use it.
    ++transaction_;
    const auto functionCode = static_cast<std::uint16_t>(read.functionCode);
    const ModbusBytes request =
        framing_ == Framing::ModbusTcp
            ? BuildModbusTcpRequest(transaction_, address, functionCode, read.start, read.count, 0, {})
            : BuildRtuOverTcpRequest(address, functionCode, read.start, read.count, 0, {});
    const milliseconds sendTimeout = std::chrono::ceil<milliseconds>(timeout);
    bool sent = socket_.send(request, sendTimeout);
    if (!sent) {
        // A connection that the peer dropped while idle is made again, once.
        socket_.close();
        sent = connect().empty() && socket_.send(request, sendTimeout);
    }
    if (!sent) {
        // Closing lets the next probe try a fresh connection.
        socket_.close();
        answer.outcome = ProbeOutcome::PortFailed;
        answer.failure = "the connection to " + host_ + ":" + std::to_string(port_) + " failed";
        return answer;
    }

    std::array<std::uint8_t, ReceiveCapacity> received{};
    std::size_t count = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // A full buffer with no verdict ends the probe, and the bytes count as noise.
        if (now >= deadline || count == received.size())
            break;
        const TcpSocket::ReceiveResult result = socket_.receive(
            std::span(received).subspan(count), std::chrono::ceil<milliseconds>(deadline - now));
        count += result.count;
        const std::span<const std::uint8_t> bytes(received.data(), count);
        const ProbeVerdict verdict =
            framing_ == Framing::ModbusTcp
                ? JudgeModbusTcpProbeAnswer(bytes, transaction_, address, read, answer.values,
                                            answer.exceptionCode)
                : JudgeRtuProbeAnswer(bytes, address, read, answer.values, answer.exceptionCode);
        if (verdict == ProbeVerdict::Answer) {
            answer.outcome = ProbeOutcome::Answered;
            return answer;
        }
        if (verdict == ProbeVerdict::Exception) {
            const bool gatewaySaysNobody = answer.exceptionCode == GatewayPathUnavailable ||
                                           answer.exceptionCode == GatewayTargetFailedToRespond;
            answer.outcome = gatewaySaysNobody ? ProbeOutcome::Absent : ProbeOutcome::Refused;
            return answer;
        }
        if (result.ended) {
            // The peer hung up (some gateways do on a unit they cannot
            // reach): nobody here, and the next probe connects again.
            socket_.close();
            break;
        }
    }
    answer.outcome = ProbeOutcome::Absent;
    answer.noise = count > 0;
    return answer;
}

void TcpScanProber::close() {
    if (socket_.isOpen())
        socket_.close();
}
