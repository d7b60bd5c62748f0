// What the TCP client does alike on every system: its lifetime. A closed
// socket's handle is -1 on both (a POSIX descriptor, a Winsock SOCKET).
#include "TcpSocket.h"

#include <utility>

TcpSocket::~TcpSocket() {
    close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool TcpSocket::isOpen() const {
    return handle_ != -1;
}
