#include "CModBusTCP.h"

#include "ModbusFrames.h"
#include "UiHooks.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <thread>

namespace {

// A whole text as a decimal integer; nothing when it is not one.
std::optional<int> parseInteger(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || text.empty())
        return std::nullopt;
    return value;
}

// The step of the receive loop: a wait of about a millisecond that ends early
// when bytes are there.
constexpr std::chrono::milliseconds PollStep(1);

} // namespace

CModBusTCP::~CModBusTCP() = default;

int CModBusTCP::Connect(std::string_view host, std::string_view port, std::string_view timeout) {
    const std::optional<int> timeoutValue = parseInteger(timeout);
    if (!timeoutValue)
        return -6;
    timeout_ = *timeoutValue;
    const std::optional<int> portValue = parseInteger(port);
    if (!portValue || *portValue < 0 || *portValue > 0xFFFF)
        return -6;

    const TcpConnectResult result = socket_.connect(host, static_cast<std::uint16_t>(*portValue),
                                                    std::chrono::milliseconds(std::max(timeout_, 0)));
    switch (result.status) {
    case TcpConnectStatus::Connected:
        return 0;
    case TcpConnectStatus::LibraryUnavailable:
        return -1;
    case TcpConnectStatus::LibraryTooOld:
        return -2;
    case TcpConnectStatus::NoSocket:
        return -3;
    case TcpConnectStatus::ReceiveTimeoutRefused:
        return -4;
    case TcpConnectStatus::ConnectFailed:
        return -5;
    case TcpConnectStatus::NameNotResolved:
        if (!result.resolutionMessage.empty())
            ShowMessage(QString::fromStdString(result.resolutionMessage));
        return -6;
    }
    return -5;
}

int CModBusTCP::Transact(int framing, std::int16_t* data, std::uint16_t startAddress,
                         std::uint16_t functionCode, std::uint8_t unitIdentifier, std::uint16_t count,
                         std::int16_t singleValue) {
    if (framing != ModbusTcp && framing != RtuOverTcp)
        return -1;
    data_ = data;
    functionCode_ = functionCode;
    try {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const bool sent = SendRequest(framing, startAddress, unitIdentifier, count, singleValue);
            const bool received =
                framing == ModbusTcp ? ReceiveModbusTcpAnswer(count) : ReceiveRtuOverTcpAnswer(count);
            if (sent && received)
                return 0;
        }
    } catch (...) {
        // Whatever the message pump let run and throw ends the exchange.
        return -1;
    }
    return -1;
}

int CModBusTCP::CloseSocket() {
    if (!socket_.isOpen())
        return -1;
    StopWatchdog();
    return socket_.close() ? 0 : -1;
}

bool CModBusTCP::SendRequest(int framing, std::uint16_t startAddress, std::uint8_t unitIdentifier,
                             std::uint16_t count, std::int16_t singleValue) {
    std::span<const std::int16_t> values;
    if (data_)
        values = std::span(data_, count);
    ModbusBytes frame;
    if (framing == ModbusTcp) {
        ++transactionCounter_;
        frame = BuildModbusTcpRequest(static_cast<std::uint16_t>(transactionCounter_), unitIdentifier,
                                      functionCode_, startAddress, count, singleValue, values);
    } else {
        frame =
            BuildRtuOverTcpRequest(unitIdentifier, functionCode_, startAddress, count, singleValue, values);
        if (frame.size() >= 2)
            crc_ = static_cast<std::uint16_t>(frame[frame.size() - 2] | (frame[frame.size() - 1] << 8));
    }
    // A function code without a frame is not sent: the send fails.
    if (frame.empty() || frame.size() > requestBuffer_.size() || !socket_.isOpen())
        return false;
    std::copy(frame.begin(), frame.end(), requestBuffer_.begin());

    StartWatchdog();
    const bool sent = socket_.send(std::span(requestBuffer_.data(), frame.size()),
                                   std::chrono::milliseconds(std::max(timeout_, 0)));
    if (!sent && WatchdogExpired())
        return false;
    StopWatchdog();
    return sent;
}

bool CModBusTCP::ReceiveModbusTcpAnswer(std::uint16_t count) {
    timedOut_ = false;
    responseBuffer_.fill(0);
    const std::size_t headerReceived = ReceiveUpTo(0, MbapHeaderLength);
    // An announced length beyond the buffer is refused before anything of it
    // is read.
    const std::optional<std::size_t> bodyLength = ModbusTcpBodyLength(
        std::span(responseBuffer_.data(), headerReceived), responseBuffer_.size() - MbapHeaderLength);
    if (!bodyLength)
        return false;
    if (ReceiveUpTo(MbapHeaderLength, *bodyLength) < *bodyLength)
        return false;
    std::span<std::int16_t> values;
    if (data_)
        values = std::span(data_, count);
    return ParseModbusTcpBody(std::span(responseBuffer_.data() + MbapHeaderLength, *bodyLength),
                              functionCode_, values);
}

bool CModBusTCP::ReceiveRtuOverTcpAnswer(std::uint16_t count) {
    timedOut_ = false;
    responseBuffer_.fill(0);
    const std::size_t firstLength = RtuOverTcpFirstPartLength(functionCode_);
    const std::size_t firstReceived = ReceiveUpTo(0, firstLength);
    const std::optional<std::size_t> restLength =
        RtuOverTcpRestLength(std::span(responseBuffer_.data(), firstReceived), functionCode_);
    if (!restLength)
        return false;
    if (*restLength > 0 && ReceiveUpTo(firstLength, *restLength) < *restLength)
        return false;
    std::span<std::int16_t> values;
    if (data_)
        values = std::span(data_, count);
    return ParseRtuOverTcpAnswer(std::span(responseBuffer_.data(), firstLength + *restLength), functionCode_,
                                 values);
}

std::size_t CModBusTCP::ReceiveUpTo(std::size_t offset, std::size_t wanted) {
    wanted = std::min(wanted, responseBuffer_.size() - std::min(offset, responseBuffer_.size()));
    std::size_t received = 0;
    if (wanted == 0)
        return 0;
    // Only the watchdog ends a wait that is short of bytes: a closed or
    // failed connection waits it out like a silent peer, with window messages
    // running all along.
    StartWatchdog();
    for (;;) {
        bool waited = false;
        if (socket_.isOpen()) {
            const TcpSocket::ReceiveResult result =
                socket_.receive(std::span(responseBuffer_.data() + offset + received, wanted - received), PollStep);
            received += result.count;
            waited = result.count == 0 && !result.ended;
        }
        if (!waited && received < wanted)
            std::this_thread::sleep_for(PollStep);
        PumpMessages();
        if (received >= wanted || WatchdogExpired())
            break;
    }
    StopWatchdog();
    return received;
}

void CModBusTCP::StartWatchdog() {
    watchdogRunning_ = true;
    watchdogDeadline_ = Clock::now() + std::chrono::milliseconds(std::max(timeout_, 0));
}

bool CModBusTCP::WatchdogExpired() {
    if (!watchdogRunning_ || Clock::now() < watchdogDeadline_)
        return false;
    // The time-out ends the connection: the remaining attempts of the
    // exchange fail as well.
    socket_.close();
    watchdogRunning_ = false;
    timedOut_ = true;
    return true;
}
