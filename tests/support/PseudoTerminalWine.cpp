// The tests' PseudoTerminal under Wine, where Windows programs have no
// pseudo-terminals (platform/PseudoTerminal.h): a pair of COM ports that
// tests/windows maps onto two pseudo-terminals linked by socat, named in
// VANTREL_WINE_SERIAL_PAIRS ("COM20:COM21,COM22:COM23"). Each terminal takes the first pair that no
// test program uses: a named mutex per pair marks it taken for every process
// of the Wine prefix (Wine itself lets a COM port be opened twice).
#include "PseudoTerminal.h"

#include <SerialPort.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

namespace {

struct Pair {
    std::string terminal;
    std::string peer;
    HANDLE taken = nullptr; // the pair's mutex while this process uses it
};

std::mutex pairsMutex;

std::vector<Pair>& pairs() {
    static std::vector<Pair> all = [] {
        std::vector<Pair> found;
        const char* list = std::getenv("VANTREL_WINE_SERIAL_PAIRS");
        std::stringstream entries(list ? list : "");
        for (std::string entry; std::getline(entries, entry, ',');) {
            const std::size_t colon = entry.find(':');
            if (colon != std::string::npos)
                found.push_back({entry.substr(0, colon), entry.substr(colon + 1)});
        }
        return found;
    }();
    return all;
}

// Speed and format do not matter on pseudo-terminals; the port under test
// sets its own.
const SerialSettings PeerSettings{115200, 8, SerialParity::None, SerialStopBits::One};

} // namespace

bool PseudoTerminal::portsAreExclusive() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

PseudoTerminal::PseudoTerminal() {
    std::lock_guard lock(pairsMutex);
    for (Pair& pair : pairs()) {
        if (pair.taken)
            continue;
        const std::wstring name = L"VantrelTestSerialPair" + std::wstring(pair.terminal.begin(), pair.terminal.end());
        const HANDLE mark = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!mark)
            continue;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mark);
            continue;
        }
        auto peer = std::make_unique<SerialPort>();
        if (peer->open(pair.peer, PeerSettings)) {
            CloseHandle(mark);
            continue;
        }
        // Whatever an earlier test left on the line is not this test's.
        peer->purge();
        pair.taken = mark;
        path_ = pair.terminal;
        peer_ = std::move(peer);
        return;
    }
}

PseudoTerminal::~PseudoTerminal() {
    closePeer();
    std::lock_guard lock(pairsMutex);
    for (Pair& pair : pairs()) {
        if (pair.terminal == path_ && pair.taken) {
            CloseHandle(pair.taken);
            pair.taken = nullptr;
        }
    }
}

bool PseudoTerminal::valid() const {
    return peer_ && peer_->isOpen();
}

void PseudoTerminal::send(const std::vector<std::uint8_t>& bytes) const {
    if (valid())
        peer_->write(bytes, std::chrono::seconds(5));
}

std::vector<std::uint8_t> PseudoTerminal::receive(std::size_t count, std::chrono::milliseconds timeout) const {
    std::vector<std::uint8_t> bytes(count);
    if (!valid())
        return {};
    const SerialPort::ReadResult result = peer_->read(bytes, count, timeout, timeout, timeout);
    bytes.resize(result.count);
    return bytes;
}

std::vector<std::uint8_t> PseudoTerminal::receiveSome(std::chrono::milliseconds wait) const {
    std::vector<std::uint8_t> bytes(512);
    if (!valid())
        return {};
    const SerialPort::ReadResult result = peer_->read(bytes, 0, wait, std::chrono::milliseconds(0));
    bytes.resize(result.count);
    return bytes;
}

void PseudoTerminal::closePeer() {
    if (peer_)
        peer_->close();
    peer_.reset();
}
