#include "CModBusTCP.h"

#include "ModbusFrames.h"
#include "UiHooks.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

// The step of the receive loop: a wait of about a millisecond that ends early
// when bytes are there.
constexpr int PollStepMs = 1;
// The socket's own receive time-out; the loops poll, so it only bounds a
// blocking call that something else might make on the socket.
constexpr int SocketReceiveTimeoutMs = 10;

// Names under the reserved top-level domain "invalid" never exist; they are
// answered at once, without waiting for a name server.
bool isReservedInvalidName(std::string_view host) {
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    constexpr std::string_view suffix = "invalid";
    if (host.size() < suffix.size())
        return false;
    const std::string_view tail = host.substr(host.size() - suffix.size());
    const bool matches = std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
    return matches && (host.size() == suffix.size() || host[host.size() - suffix.size() - 1] == '.');
}

void showResolutionFailure(int error) {
    switch (error) {
    case EAI_NONAME:
        ShowMessage(QStringLiteral("The host was not found."));
        break;
    case EAI_AGAIN:
        ShowMessage(QStringLiteral("The name server is temporarily unavailable."));
        break;
    case EAI_FAIL:
        ShowMessage(QStringLiteral("A non-recoverable name server error occurred."));
        break;
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        ShowMessage(QStringLiteral("The name is valid but it has no address."));
        break;
    default:
        break;
    }
}

struct AddressListDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// Resolves host to its IPv4 addresses; 0 or the resolver's error.
int resolveHost(std::string_view host, AddressList& addresses) {
    if (isReservedInvalidName(host))
        return EAI_NONAME;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found);
    addresses.reset(found);
    if (error == 0 && !found)
        return EAI_NONAME;
    return error;
}

// Connects within timeoutMs, so that an unreachable host cannot hold the
// caller longer than the time-out. The socket stays non-blocking.
bool connectWithin(int socket, const sockaddr_in& address, int timeoutMs) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{socket, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

// Waits up to a step for the socket to become ready; true when the whole
// step passed without it.
bool waitForStep(int socket, short events) {
    pollfd entry{socket, events, 0};
    return ::poll(&entry, 1, PollStepMs) == 0;
}

#endif // !_WIN32

} // namespace

CModBusTCP::~CModBusTCP() {
    CloseSocketHandle();
}

int CModBusTCP::Connect(std::string_view host, std::string_view port, std::string_view timeout) {
    const std::optional<int> timeoutValue = parseInteger(timeout);
    if (!timeoutValue)
        return -6;
    timeout_ = *timeoutValue;

#ifdef _WIN32
    // Winsock is not wired in yet: report a socket library that cannot start.
    (void)host;
    (void)port;
    return -1;
#else
    // A second Connect replaces the first connection instead of leaking it.
    CloseSocketHandle();
#ifdef SOCK_CLOEXEC
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
#endif
    if (socket_ < 0)
        return -3;

    AddressList addresses;
    if (const int error = resolveHost(host, addresses); error != 0) {
        showResolutionFailure(error);
        return -6;
    }
    const std::optional<int> portValue = parseInteger(port);
    if (!portValue || *portValue < 0 || *portValue > 0xFFFF)
        return -6;
    sockaddr_in address{};
    std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr),
                std::min<std::size_t>(sizeof address, addresses->ai_addrlen),
                reinterpret_cast<unsigned char*>(&address));
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(*portValue));

    timeval receiveTimeout{};
    receiveTimeout.tv_usec = SocketReceiveTimeoutMs * 1000;
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout) != 0)
        return -4;
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    if (!connectWithin(socket_, address, timeout_))
        return -5;
    return 0;
#endif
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
    if (socket_ < 0)
        return -1;
#ifdef _WIN32
    return -1;
#else
    const int result = ::close(socket_);
    socket_ = -1;
    StopWatchdog();
    return result == 0 ? 0 : -1;
#endif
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
    if (frame.empty() || frame.size() > requestBuffer_.size() || socket_ < 0)
        return false;
    std::copy(frame.begin(), frame.end(), requestBuffer_.begin());

#ifdef _WIN32
    return false;
#else
    StartWatchdog();
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t result =
            ::send(socket_, requestBuffer_.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WatchdogExpired())
                return false;
            waitForStep(socket_, POLLOUT);
            continue;
        }
        break;
    }
    StopWatchdog();
    return sent == frame.size();
#endif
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
#ifndef _WIN32
        if (socket_ >= 0) {
            waited = waitForStep(socket_, POLLIN);
            const ssize_t result =
                ::recv(socket_, responseBuffer_.data() + offset + received, wanted - received, MSG_DONTWAIT);
            if (result > 0)
                received += static_cast<std::size_t>(result);
        }
#endif
        if (!waited && received < wanted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    CloseSocketHandle();
    watchdogRunning_ = false;
    timedOut_ = true;
    return true;
}

void CModBusTCP::CloseSocketHandle() {
#ifndef _WIN32
    if (socket_ >= 0)
        ::close(socket_);
#endif
    socket_ = -1;
}
