// The TCP client against a listener of the test's own on loopback (an
// ephemeral port), on Linux and, cross-built, under Wine: connect, both
// directions, dropping unread bytes, the peer's close, and the failures.
#include "TcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
using NativeSocket = SOCKET;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using NativeSocket = int;
#endif

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// On Windows a socket is not a file descriptor and is closed with closesocket; elsewhere plain
// close is used.
void closeNative(NativeSocket socket) {
#ifdef _WIN32
    closesocket(socket);
#else
    ::close(socket);
#endif
}

// Listens on 127.0.0.1 at a port the system picks; accepts one client.
class LoopbackListener {
public:
    LoopbackListener() {
#ifdef _WIN32
        WSADATA data{};
        // Winsock must be started before the first socket call in the process; version 2.2 is
        // requested.
        WSAStartup(MAKEWORD(2, 2), &data);
#endif
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free ephemeral port, so runs that happen at the same
        // time don't collide.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        // getsockname reads back the port the system bound; it comes in network byte order, hence
        // the ntohs.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() {
        // The accepted client is closed before the listening socket.
        dropClient();
        closeNative(listener_);
    }

    std::uint16_t port() const { return port_; }
    // Tests call this after connect has returned, so the connection already waits in the backlog
    // of one and accept returns at once.
    void accept() { client_ = ::accept(listener_, nullptr, nullptr); }
    // A single send; the small test payloads go out in one call on loopback.
    void send(const Bytes& bytes) { ::send(client_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0); }
    // recv may return fewer bytes than asked, so this loops until count bytes arrive. A zero
    // return (the client closed) or a negative one (error) ends it early, and the vector is
    // shortened to what arrived.
    Bytes receive(std::size_t count) {
        Bytes bytes(count);
        std::size_t done = 0;
        while (done < count) {
            const int result = ::recv(client_, reinterpret_cast<char*>(bytes.data() + done), static_cast<int>(count - done), 0);
            if (result <= 0)
                break;
            done += static_cast<std::size_t>(result);
        }
        bytes.resize(done);
        return bytes;
    }
    // Closing the accepted socket is what the TcpSocket under test sees as the peer's close;
    // resetting client_ stops the destructor from closing it a second time.
    void dropClient() {
        if (client_ != invalid())
            closeNative(client_);
        client_ = invalid();
    }

private:
    // On Windows INVALID_SOCKET is all bits set, which equals -1 cast to SOCKET, so one value
    // marks "no socket" on both systems.
    static NativeSocket invalid() { return static_cast<NativeSocket>(-1); }
    NativeSocket listener_ = invalid();
    NativeSocket client_ = invalid();
    std::uint16_t port_ = 0;
};

// Receives until count bytes came or the waits found nothing for a while.
Bytes receiveAll(TcpSocket& socket, std::size_t count) {
    Bytes received;
    std::uint8_t buffer[64];
    // idle counts consecutive empty 100 ms waits and goes back to zero after any byte, so 50 empty
    // waits in a row, about 5 s of silence, end the loop. So does the socket reporting the
    // stream's end.
    for (int idle = 0; received.size() < count && idle < 50;) {
        const TcpSocket::ReceiveResult result = socket.receive(buffer, 100ms);
        received.insert(received.end(), buffer, buffer + result.count);
        idle = result.count == 0 ? idle + 1 : 0;
        if (result.ended)
            break;
    }
    return received;
}

TEST(TcpSocket, ExchangesBytesWithALoopbackPeerAndSeesItsClose) {
    LoopbackListener peer;
    TcpSocket socket;
    ASSERT_EQ(socket.connect("127.0.0.1", peer.port(), 5s).status, TcpConnectStatus::Connected);
    peer.accept();
    EXPECT_TRUE(socket.isOpen());

    const Bytes request{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
    ASSERT_TRUE(socket.send(request, 5s));
    EXPECT_EQ(peer.receive(request.size()), request);

    std::uint8_t buffer[64];
    // Nothing has been sent yet, so a 50 ms wait must come back with no bytes rather than block.
    EXPECT_EQ(socket.receive(buffer, 50ms).count, 0u) << "nothing sent yet";
    const Bytes answer{0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x12, 0x34};
    peer.send(answer);
    EXPECT_EQ(receiveAll(socket, answer.size()), answer);

    peer.send({1, 2, 3, 4, 5});
    // The pause lets the five bytes cross loopback first, so discardPending finds all of them and
    // reports 5 dropped.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(socket.discardPending(), 5u);
    EXPECT_EQ(socket.receive(buffer, 50ms).count, 0u);

    peer.dropClient();
    TcpSocket::ReceiveResult result;
    // The close can take a moment to reach the client, so receive is retried up to 50 times at 100
    // ms until it reports ended.
    for (int tries = 0; tries < 50 && !result.ended; ++tries)
        result = socket.receive(buffer, 100ms);
    EXPECT_TRUE(result.ended) << "the peer closed its side";
    // close reports true only when it closed an open socket; the second call and the send after it
    // find nothing open.
    EXPECT_TRUE(socket.close());
    EXPECT_FALSE(socket.close());
    EXPECT_FALSE(socket.send(request, 1s));
}

TEST(TcpSocket, FailuresSayWhy) {
    std::uint16_t closedPort = 0;
    {
        // The listener goes out of scope at once, so its port no longer accepts and the connect
        // below is refused.
        LoopbackListener gone;
        closedPort = gone.port();
    }
    TcpSocket socket;
    EXPECT_EQ(socket.connect("127.0.0.1", closedPort, 5s).status, TcpConnectStatus::ConnectFailed);
    EXPECT_FALSE(socket.isOpen());

    // Names under the .invalid top-level domain never resolve, which gives a lookup failure
    // without depending on the network.
    const TcpConnectResult unknown = socket.connect("instrument.invalid", 502, 5s);
    EXPECT_EQ(unknown.status, TcpConnectStatus::NameNotResolved);
    EXPECT_EQ(unknown.resolutionMessage, "The host was not found.");
    EXPECT_FALSE(socket.isOpen());
}

} // namespace
