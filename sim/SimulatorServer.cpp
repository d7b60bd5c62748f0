/*
 * Serves one transport from a single poll loop; open() must run before run(). open() picks the
 * framing and creates the channels: one for a pseudo-terminal or serial port, or a listening
 * socket whose accepted clients each get their own channel. Bytes flow in order through receive(),
 * which feeds the channel's request stream, then serveRequests() and answer(). answer() asks the
 * responder or the instrument, lets the fault injector shape the reply, and queues it with a due
 * time. releaseDue() moves due replies into the outbox, and send() writes them out. Channels are
 * only marked closed during a pass and are erased at the top of the next one, so channel pointers
 * and references stay valid for the whole pass.
 */
#include "SimulatorServer.h"

#include "SimulatedBootloader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A partial RTU request older than this is given up: the client has stopped
// sending it. Far above the 3.5 character gap of any baud rate, because
// pseudo-terminals and sockets deliver frames in pieces at their own pace.
constexpr std::chrono::milliseconds RtuSilence(100);
// What one connection may leave unsent before it is dropped (a client that
// sends requests but never reads the answers).
constexpr std::size_t OutboxLimit = 64 * 1024;
// Clients that connect while the loop serves others wait here; a short queue
// would drop their connection requests, which the client then repeats only
// after a second.
constexpr int ListenBacklog = 128;

// errno is read when this is called, so it must be called straight after the failing call, before
// anything else can change errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Even when F_GETFL fails, close-on-exec is still set. F_SETFD replaces the descriptor flags, and
// FD_CLOEXEC is the only one of them.
void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

// The FaultSettings are used to construct the FaultInjector member. The instrument and the report
// are held by reference and must outlive the server.
SimulatorServer::SimulatorServer(SimulatedInstrument& instrument, FaultSettings faults, ReportOutput& report)
    : instrument_(instrument), faults_(faults), report_(report) {}

// Every channel goes through close(), which skips channels already closed and hands the serial
// port's handle back to SerialPort instead of closing it directly.
SimulatorServer::~SimulatorServer() {
    for (Channel& channel : channels_)
        close(channel);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (ptyPeerFd_ >= 0)
        ::close(ptyPeerFd_);
}

// channels_ is a std::list, so adding a channel during a pass (an accepted client) leaves the
// Channel pointers that run() collected valid.
SimulatorServer::Channel& SimulatorServer::addChannel() {
    Channel& channel = channels_.emplace_back();
    // A bootloader answers a frame whose length field does not fit it.
    channel.rtu.setKeepBrokenFrames(instrument_.bootloader() != nullptr);
    return channel;
}

// The settings are stored before the transport opens because run() and the accept path read them
// later. TransportKind::None opens nothing and returns an error text.
std::string SimulatorServer::open(const SimulatorOptions& options) {
    imageDumpFile_ = options.imageDumpFile;
    idleTimeout_ = options.idleTimeout;
    connectionLimit_ = options.connectionLimit;
    switch (options.transport) {
    case TransportKind::Pty:
        framing_ = Framing::Rtu;
        return openPseudoTerminal();
    case TransportKind::Serial:
        framing_ = Framing::Rtu;
        return openSerial(options);
    case TransportKind::Tcp:
        framing_ = Framing::ModbusTcp;
        return openListener(options);
    case TransportKind::RtuOverTcp:
        framing_ = Framing::RtuOverTcp;
        return openListener(options);
    case TransportKind::None:
        break;
    }
    return "no transport";
}

// The loop serves the first side returned by openpty. The other side is kept in ptyPeerFd_ and is
// made close-on-exec but stays blocking, since the loop never reads it.
std::string SimulatorServer::openPseudoTerminal() {
    int ours = -1;
    int peer = -1;
    char name[PATH_MAX] = {};
    if (::openpty(&ours, &peer, name, nullptr, nullptr) != 0)
        return systemError("cannot create a pseudo-terminal");
    // Raw bytes on the client's side until the client sets its own line settings.
    termios attributes{};
    if (::tcgetattr(peer, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(peer, TCSANOW, &attributes);
    }
    ::fcntl(peer, F_SETFD, FD_CLOEXEC);
    setNonBlocking(ours);
    ptyPeerFd_ = peer;
    Channel& channel = addChannel();
    channel.fd = ours;
    endpoint_ = name;
    return {};
}

// The channel shares the SerialPort's native handle. close() recognises the serial channel by
// comparing its fd with that handle.
std::string SimulatorServer::openSerial(const SimulatorOptions& options) {
    if (const std::error_code error = serialPort_.open(options.serialDevice, options.serial))
        return serialPort_.lastErrorText();
    setNonBlocking(serialPort_.nativeHandle());
    Channel& channel = addChannel();
    channel.fd = serialPort_.nativeHandle();
    endpoint_ = serialPort_.path();
    return {};
}

// Each resolved address is tried in turn. failure keeps the text of the last attempt that failed,
// so it is what gets returned when none works.
std::string SimulatorServer::openListener(const SimulatorOptions& options) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options.port);
    if (const int error = ::getaddrinfo(options.host.c_str(), port.c_str(), &hints, &found); error != 0)
        return "cannot resolve " + options.host + ": " + ::gai_strerror(error);
    std::string failure = "no address for " + options.host;
    // The loop ends at the first candidate that binds and listens, because listenFd_ is then no
    // longer negative.
    for (addrinfo* candidate = found; candidate && listenFd_ < 0; candidate = candidate->ai_next) {
        const int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            failure = systemError("cannot create a socket");
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || ::listen(fd, ListenBacklog) != 0) {
            failure = systemError("cannot listen on " + options.host + ":" + port);
            ::close(fd);
            continue;
        }
        listenFd_ = fd;
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0)
        return failure;

    // The bound address is read back so that port 0 shows the port the system actually chose.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    // An IPv6 host is bracketed so that the colon before the port cannot be confused with the
    // colons inside the address, giving for example "[::1]:5020".
    endpoint_ = bound.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + service
                                            : std::string(host) + ":" + service;
    return {};
}

void SimulatorServer::setPeriodicTask(std::chrono::milliseconds period, std::function<void()> task) {
    taskPeriod_ = period;
    periodicTask_ = std::move(task);
}

// The pollfd entries are rebuilt every pass in a fixed order: the stop fd at index 0, the report
// at 1, the listener at 2 when there is one, then one entry per channel, in the same order as
// polled.
std::string SimulatorServer::run(int stopFd) {
    std::vector<pollfd> entries;
    std::vector<Channel*> polled;
    taskDue_ = Clock::now() + taskPeriod_;
    for (;;) {
        // This is the only place closed channels leave the list. Anything closed during a pass is
        // still there, flagged closed, until this point.
        channels_.remove_if([](const Channel& channel) { return channel.closed; });
        entries.clear();
        polled.clear();
        entries.push_back({stopFd, POLLIN, 0});
        // The report is polled only while lines wait for room: a reader that
        // does not read never holds the loop.
        entries.push_back({report_.pending() ? report_.fd() : -1, POLLOUT, 0});
        if (listenFd_ >= 0)
            entries.push_back({listenFd_, POLLIN, 0});
        for (Channel& channel : channels_) {
            const short events = static_cast<short>(POLLIN | (channel.outbox.empty() ? 0 : POLLOUT));
            entries.push_back({channel.fd, events, 0});
            polled.push_back(&channel);
        }

        // lineLost_ is set by receive() in the previous pass. A lost serial line or
        // pseudo-terminal ends the loop with its reason.
        if (!lineLost_.empty())
            return lineLost_;
        // After EINTR or a time-out, ready is not positive, so no revents are read. The timer work
        // below still runs.
        const int ready = ::poll(entries.data(), entries.size(), pollTimeout(Clock::now()));
        if (ready < 0 && errno != EINTR)
            return systemError("poll failed");
        if (ready > 0 && entries[0].revents)
            return {};
        if (ready > 0 && entries[1].revents)
            report_.flush();
        if (ready > 0 && listenFd_ >= 0 && (entries[2].revents & POLLIN))
            acceptConnections();

        const std::size_t firstChannel = listenFd_ >= 0 ? 3 : 2;
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Channel& channel = *polled[i];
            const short revents = ready > 0 ? entries[firstChannel + i].revents : 0;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                receive(channel);
            if (channel.closed)
                continue;
            // This applies to RTU and RTU over TCP only. A partial frame with no new bytes for
            // RtuSilence is handed to the stream as a frame ended by silence.
            const bool quiet = framing_ != Framing::ModbusTcp && channel.rtu.holdsPartial() &&
                               now - channel.lastInput >= RtuSilence;
            if (quiet)
                serveRequests(channel, true);
            // Replies that became due are released and sent right away, without waiting for a
            // POLLOUT pass.
            releaseDue(channel, Clock::now());
            if (!channel.outbox.empty())
                send(channel);
        }
        closeIdleConnections(Clock::now());
        if (periodicTask_ && Clock::now() >= taskDue_) {
            periodicTask_();
            // The next run is timed from the end of this one, so a slow task never triggers
            // catch-up runs one after another.
            taskDue_ = Clock::now() + taskPeriod_;
        }
    }
}

bool SimulatorServer::busy(const Channel& channel) {
    return !channel.scheduled.empty() || !channel.outbox.empty();
}

// A time-out of zero or less disables the check. Only TCP connections are ever closed for
// idleness, never a serial line or pseudo-terminal.
void SimulatorServer::closeIdleConnections(Clock::time_point now) {
    if (idleTimeout_.count() <= 0)
        return;
    for (Channel& channel : channels_) {
        if (channel.isConnection && !channel.closed && !busy(channel) &&
            now - channel.lastActivity >= idleTimeout_)
            close(channel);
    }
}

// Poll waits until the earliest deadline among these: the periodic task, the first queued reply,
// the RTU silence of a partial frame, and each idle connection's time-out. With no deadline at all
// it waits forever (-1).
int SimulatorServer::pollTimeout(Clock::time_point now) const {
    std::optional<Clock::time_point> wake;
    const auto earliest = [&](Clock::time_point at) { wake = wake ? std::min(*wake, at) : at; };
    if (periodicTask_)
        earliest(taskDue_);
    for (const Channel& channel : channels_) {
        // While a close-after reply waits in the outbox, releaseDue() holds back everything queued
        // behind it, so those due times must not wake the loop.
        if (!channel.scheduled.empty() && !channel.closeWhenSent)
            earliest(channel.scheduled.front().due);
        if (framing_ != Framing::ModbusTcp && channel.rtu.holdsPartial())
            earliest(channel.lastInput + RtuSilence);
        if (channel.isConnection && idleTimeout_.count() > 0 && !busy(channel))
            earliest(channel.lastActivity + idleTimeout_);
    }
    if (!wake)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now).count();
    // duration_cast truncates, so 1 is added to wake just after the deadline instead of just
    // before it: 2.4 ms left gives 2, then 3. A deadline already past becomes 0.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, INT_MAX));
}

void SimulatorServer::acceptConnections() {
    // Every client waiting is taken in one go: taking one per pass of the
    // loop would let the queue grow under a crowd of clients.
    for (;;) {
        // The listener is non-blocking, so accept4 fails, typically with EAGAIN, once the queue is
        // empty. Any other failure also ends this burst.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        acceptConnection(fd);
    }
}

void SimulatorServer::acceptConnection(int fd) {
    const std::size_t open = std::count_if(channels_.begin(), channels_.end(), [](const Channel& channel) {
        return channel.isConnection && !channel.closed;
    });
    // Example with a limit of 2: A is busy and idle for 10 s, B is not busy and idle for 1 s. B is
    // replaced, because a non-busy channel always wins over a busy one. lastActivity decides only
    // between channels that are equally busy.
    if (open >= connectionLimit_) {
        // The new client takes the place of the one idle longest, one with
        // an answer still to send only when every other is busy as well.
        Channel* idlest = nullptr;
        for (Channel& channel : channels_) {
            if (!channel.isConnection || channel.closed)
                continue;
            const bool better =
                !idlest || (busy(*idlest) && !busy(channel)) ||
                (busy(*idlest) == busy(channel) && channel.lastActivity < idlest->lastActivity);
            if (better)
                idlest = &channel;
        }
        // idlest can be null only when no connection is open, which means the limit is 0. The new
        // client is then refused.
        if (!idlest) {
            ::close(fd);
            return;
        }
        close(*idlest);
    }
    // TCP_NODELAY sends each small Modbus reply at once instead of holding it back to combine with
    // later data.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Channel& channel = addChannel();
    channel.fd = fd;
    channel.isConnection = true;
    // Both times start at the accept, so the idle time-out counts from the moment the client
    // connected.
    channel.lastInput = channel.lastActivity = Clock::now();
}

void SimulatorServer::receive(Channel& channel) {
    std::uint8_t chunk[4096];
    // Each call reads one chunk. Bytes still waiting make the fd readable again on the next pass.
    const ssize_t count = ::read(channel.fd, chunk, sizeof chunk);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // End of file or a hard error closes a TCP client. On the single line, it is recorded in
    // lineLost_ instead, which stops run() on its next pass.
    if (count <= 0) {
        if (channel.isConnection)
            close(channel); // the client went away
        else
            lineLost_ = count < 0 ? systemError("cannot read from " + endpoint_) : endpoint_ + " was closed";
        return;
    }
    const std::span<const std::uint8_t> bytes(chunk, static_cast<std::size_t>(count));
    channel.lastInput = channel.lastActivity = Clock::now();
    if (framing_ == Framing::ModbusTcp)
        channel.tcp.append(bytes);
    else
        channel.rtu.append(bytes);
    serveRequests(channel, false);
}

// Every complete request already buffered is answered in order. The loop stops early once an
// answer has closed the channel.
void SimulatorServer::serveRequests(Channel& channel, bool lineWentQuiet) {
    for (;;) {
        std::optional<ModbusBytes> request;
        if (framing_ == Framing::ModbusTcp)
            request = channel.tcp.next();
        else
            request = lineWentQuiet ? channel.rtu.nextAtSilence() : channel.rtu.next();
        if (!request)
            break;
        answer(channel, *request);
        if (channel.closed)
            return;
    }
    if (framing_ == Framing::ModbusTcp && channel.tcp.broken())
        close(channel); // not Modbus TCP: nothing after this can be framed
}

void SimulatorServer::answer(Channel& channel, const ModbusBytes& request) {
    // A responder, when set, replaces the instrument entirely, and it is given the framing so it
    // can answer in the right format.
    ModbusBytes answerBytes = responder_                       ? responder_(framing_, request)
                              : framing_ == Framing::ModbusTcp ? answerModbusTcpRequest(instrument_, request)
                                                               : answerRtuRequest(instrument_, request);
    // Events are drained after every request, so each report line follows the request that caused
    // it.
    for (const InstrumentEvent& event : instrument_.takeEvents()) {
        if (event.kind == InstrumentEvent::ImageStored)
            dumpImage(); // before the report line, so that whoever reads it finds the file
        report_.line(formatEvent(event));
    }
    OutgoingBytes out = faults_.shape(framing_, request, std::move(answerBytes));
    // An empty reply with no close is simply dropped. An empty reply with closeAfter is still
    // queued, so the close happens in order after earlier replies.
    if (out.bytes.empty() && !out.closeAfter)
        return;
    // Release is tried at once, so a reply with no delay reaches the outbox during this same call.
    channel.scheduled.push_back({Clock::now() + out.delay, std::move(out.bytes), out.closeAfter});
    releaseDue(channel, Clock::now());
}

void SimulatorServer::dumpImage() {
    if (imageDumpFile_.empty() || !instrument_.bootloader())
        return;
    const std::vector<std::uint8_t>& image = instrument_.bootloader()->storedImage();
    // The file is truncated and rewritten with the whole stored image each time. A failed write is
    // only reported on stderr and does not stop serving.
    std::ofstream file(imageDumpFile_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!file.flush())
        std::fprintf(stderr, "instrument-sim: cannot write the image to %s\n", imageDumpFile_.c_str());
}

void SimulatorServer::releaseDue(Channel& channel, Clock::time_point now) {
    // Replies are released in queue order and only once due. Nothing passes a close-after reply
    // until send() has emptied the outbox and cleared the flag.
    while (!channel.scheduled.empty() && channel.scheduled.front().due <= now && !channel.closeWhenSent) {
        Scheduled& due = channel.scheduled.front();
        channel.outbox.insert(channel.outbox.end(), due.bytes.begin(), due.bytes.end());
        channel.closeWhenSent = due.closeAfter;
        channel.scheduled.pop_front();
    }
    // The limit is 64 KiB left unsent. On a line the unsent bytes are discarded, but the channel
    // stays open.
    if (channel.outbox.size() > OutboxLimit) {
        // Nobody reads: a connection is dropped, a line forgets what it could not send.
        if (channel.isConnection)
            close(channel);
        else
            channel.outbox.clear();
    }
}

// Writing continues until the outbox is empty or the fd would block, and each partial write
// removes only the bytes it sent. MSG_NOSIGNAL makes a vanished client give EPIPE instead of
// raising SIGPIPE.
void SimulatorServer::send(Channel& channel) {
    while (!channel.outbox.empty()) {
        const ssize_t sent =
            channel.isConnection
                ? ::send(channel.fd, channel.outbox.data(), channel.outbox.size(), MSG_NOSIGNAL)
                : ::write(channel.fd, channel.outbox.data(), channel.outbox.size());
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                if (channel.isConnection)
                    close(channel);
                else
                    channel.outbox.clear();
            }
            return;
        }
        channel.outbox.erase(channel.outbox.begin(), channel.outbox.begin() + sent);
        channel.lastActivity = Clock::now();
    }
    // Close-after is carried out only on connections. On a line the flag is just cleared, which
    // lets releaseDue() resume with the next reply.
    if (channel.closeWhenSent && channel.isConnection)
        close(channel);
    channel.closeWhenSent = false;
}

// close() is idempotent. A connection is shut down for writing before its descriptor is closed.
// The channel keeps its place in the list until the top of the next pass in run().
void SimulatorServer::close(Channel& channel) {
    if (channel.closed)
        return;
    channel.closed = true;
    if (channel.fd == serialPort_.nativeHandle()) {
        serialPort_.close();
    } else {
        if (channel.isConnection)
            ::shutdown(channel.fd, SHUT_WR);
        ::close(channel.fd);
    }
    channel.fd = -1;
}
