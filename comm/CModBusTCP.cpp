/*
 * A Modbus client over a TCP socket with either Modbus TCP or RTU-over-TCP framing. Connect parses
 * its text arguments, stores host, port and time-out, and opens the socket. Transact makes up to
 * three attempts, each sending a frame and feeding received bytes to a ModbusAnswerReader in 1 ms
 * polls that also pump window messages. A watchdog deadline of timeout_ bounds each send and
 * receive. When it expires, or when the peer closes, the socket is closed and connectionLost_ is
 * set, so the next attempt reconnects to the stored host and port. lastFailure_ carries the reason
 * for the last failure.
 */
#include "CModBusTCP.h"

#include "UiHooks.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>

namespace {

// A whole text as a decimal integer; nothing when it is not one.
std::optional<int> parseInteger(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // Example: "12a" stops at 'a' and yields nothing, while "-5" parses as -5. The empty check
    // also rejects text with no digits.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || text.empty())
        return std::nullopt;
    return value;
}

// The step of the receive loop: a wait of about a millisecond that ends early
// when bytes are there, so that window messages run every step.
constexpr std::chrono::milliseconds PollStep(1);

// Any value other than ModbusTcp maps to RTU over TCP; Transact rejects unknown values before this
// is reached.
ModbusFraming framingOf(int framing) {
    return framing == CModBusTCP::ModbusTcp ? ModbusFraming::ModbusTcp : ModbusFraming::RtuOverTcp;
}

} // namespace

CModBusTCP::~CModBusTCP() = default;

int CModBusTCP::Connect(std::string_view host, std::string_view port, std::string_view timeout) {
    // A new connection starts with no loss pending, so Transact will not reconnect on its own
    // before trying.
    connectionLost_ = false;
    const std::optional<int> timeoutValue = parseInteger(timeout);
    if (!timeoutValue)
        return -6;
    // The time-out is stored even when the port then turns out invalid. Negative values are used
    // as 0 wherever it is applied.
    timeout_ = *timeoutValue;
    const std::optional<int> portValue = parseInteger(port);
    if (!portValue || *portValue < 0 || *portValue > 0xFFFF)
        return -6;
    // Kept for Reconnect, which reuses them after a lost connection.
    host_ = host;
    port_ = static_cast<std::uint16_t>(*portValue);

    const TcpConnectResult result =
        socket_.connect(host_, port_, std::chrono::milliseconds(std::max(timeout_, 0)));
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
    // Reached only for a status outside the enumeration.
    return -5;
}

int CModBusTCP::Transact(int framing, std::int16_t* data, std::uint16_t startAddress,
                         std::uint16_t functionCode, std::uint8_t unitIdentifier, std::uint16_t count,
                         std::int16_t singleValue) {
    lastFailure_.clear();
    if (framing != ModbusTcp && framing != RtuOverTcp) {
        lastFailure_ = "unknown framing " + std::to_string(framing);
        return -1;
    }
    data_ = data;
    functionCode_ = functionCode;
    ModbusRequest request;
    request.address = unitIdentifier;
    request.functionCode = functionCode;
    request.startAddress = startAddress;
    request.count = count;
    request.singleValue = singleValue;
    try {
        // A failed reconnect uses up the attempt, so three failed reconnects end the exchange with
        // -1.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A time-out closed the connection, or the instrument did: this
            // attempt needs a new one, or it could never succeed.
            if (!socket_.isOpen() && connectionLost_ && !Reconnect())
                continue;
            // Whatever an earlier exchange left on the socket (a late answer,
            // the rest of a refused one) must not be taken for this answer.
            socket_.discardPending();
            // Both calls run even when the send fails, and the attempt succeeds only if both do.
            const bool sent = SendRequest(framing, request);
            const bool received = ReceiveAnswer(framing, request, count);
            if (sent && received) {
                lastFailure_.clear();
                return 0;
            }
        }
    } catch (...) {
        // Whatever the message pump let run and throw ends the exchange.
        lastFailure_ = "interrupted";
        return -1;
    }
    return -1;
}

// Clearing connectionLost_ keeps the next Transact from reconnecting by itself. The result is -1
// when the socket was already closed.
int CModBusTCP::CloseSocket() {
    connectionLost_ = false;
    if (!socket_.isOpen())
        return -1;
    StopWatchdog();
    return socket_.close() ? 0 : -1;
}

bool CModBusTCP::Reconnect() {
    const TcpConnectResult result =
        socket_.connect(host_, port_, std::chrono::milliseconds(std::max(timeout_, 0)));
    if (result.status == TcpConnectStatus::Connected) {
        connectionLost_ = false;
        return true;
    }
    lastFailure_ = "the connection could not be made again";
    return false;
}

bool CModBusTCP::SendRequest(int framing, ModbusRequest& request) {
    std::span<const std::int16_t> values;
    if (data_)
        values = std::span(data_, request.count);
    ModbusBytes frame;
    if (framing == ModbusTcp) {
        // Every Modbus TCP frame sent, retries included, gets the next transaction identifier,
        // which wraps at 65536 through the 16-bit cast.
        ++transactionCounter_;
        request.transaction = static_cast<std::uint16_t>(transactionCounter_);
        frame = BuildModbusTcpRequest(request.transaction, request.address, functionCode_,
                                      request.startAddress, request.count, request.singleValue, values);
    } else {
        frame = BuildRtuOverTcpRequest(request.address, functionCode_, request.startAddress, request.count,
                                       request.singleValue, values);
        // The CRC is the last two bytes of the frame, low byte first.
        if (frame.size() >= 2)
            crc_ = static_cast<std::uint16_t>(frame[frame.size() - 2] | (frame[frame.size() - 1] << 8));
    }
    // A function code without a frame is not sent: the send fails.
    if (frame.empty() || frame.size() > requestBuffer_.size()) {
        lastFailure_ = "function code " + std::to_string(functionCode_) + " cannot be sent";
        return false;
    }
    if (!socket_.isOpen())
        return false;
    std::copy(frame.begin(), frame.end(), requestBuffer_.begin());

    StartWatchdog();
    const bool sent = socket_.send(std::span(requestBuffer_.data(), frame.size()),
                                   std::chrono::milliseconds(std::max(timeout_, 0)));
    // When the send fails, the socket ends up closed with connectionLost_ set either way: by
    // WatchdogExpired if the deadline passed, or by LoseConnection otherwise.
    if (!sent) {
        if (!WatchdogExpired())
            LoseConnection();
        lastFailure_ = "the request could not be sent";
        return false;
    }
    StopWatchdog();
    return true;
}

bool CModBusTCP::ReceiveAnswer(int framing, const ModbusRequest& sentRequest, std::uint16_t count) {
    timedOut_ = false;
    responseBuffer_.fill(0);
    std::span<std::int16_t> values;
    if (data_)
        values = std::span(data_, count);
    ModbusAnswerReader reader(framingOf(framing), sentRequest, values);

    StartWatchdog();
    while (!reader.judged()) {
        if (!socket_.isOpen()) {
            StopWatchdog();
            if (lastFailure_.empty())
                lastFailure_ = "not connected";
            return false;
        }
        // The read asks for what the reader still needs, capped at the buffer size, and waits at
        // most one PollStep.
        const std::size_t wanted = std::min(reader.wanted(), responseBuffer_.size());
        const TcpSocket::ReceiveResult result =
            socket_.receive(std::span(responseBuffer_.data(), wanted), PollStep);
        reader.take(std::span(responseBuffer_.data(), result.count));
        if (result.ended && !reader.judged()) {
            StopWatchdog();
            LoseConnection();
            lastFailure_ = "the instrument closed the connection";
            return false;
        }
        // Window messages run on every step; anything they throw is caught in Transact and ends
        // the exchange.
        PumpMessages();
        // An expired watchdog has already closed the connection, so the next attempt reconnects.
        // The reason tells a partial answer apart from silence.
        if (!reader.judged() && WatchdogExpired()) {
            lastFailure_ = reader.pending() > 0 ? "answer incomplete at the time-out" : "no answer";
            if (!reader.staleNote().empty())
                lastFailure_ += " (passed over: " + reader.staleNote() + ")";
            return false;
        }
    }
    StopWatchdog();
    // A complete answer can still be rejected as not belonging to the request; the reader's reason
    // is then reported.
    if (!reader.verdict().accepted()) {
        lastFailure_ = reader.verdict().reason;
        return false;
    }
    return true;
}

void CModBusTCP::LoseConnection() {
    socket_.close();
    connectionLost_ = true;
}

void CModBusTCP::StartWatchdog() {
    watchdogRunning_ = true;
    watchdogDeadline_ = Clock::now() + std::chrono::milliseconds(std::max(timeout_, 0));
}

// Fires only once per StartWatchdog, since it clears watchdogRunning_, and it closes the
// connection as it fires.
bool CModBusTCP::WatchdogExpired() {
    if (!watchdogRunning_ || Clock::now() < watchdogDeadline_)
        return false;
    // The time-out ends the connection; the next attempt connects again.
    LoseConnection();
    watchdogRunning_ = false;
    timedOut_ = true;
    return true;
}
