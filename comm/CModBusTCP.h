// The network link: one TCP connection to an instrument or a serial-to-
// Ethernet gateway, carrying Modbus TCP (MBAP header, no CRC) or RTU frames
// unchanged over the stream. Created for one operation, connected, used for
// one exchange per register and closed. Frames are built and judged by
// ModbusFrames; this class owns the socket, the watchdog and the retries.
//
// While it waits for an answer it lets window messages run (PumpMessages),
// so callers must tolerate re-entry.
#pragma once

#include "ModbusFrames.h"
#include "TcpSocket.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class CModBusTCP {
public:
    static constexpr std::size_t BufferSize = 1000;

    // The framings of Transact.
    enum : int { ModbusTcp = 0, RtuOverTcp = 1 };

    CModBusTCP() = default;
    ~CModBusTCP();
    CModBusTCP(const CModBusTCP&) = delete;
    CModBusTCP& operator=(const CModBusTCP&) = delete;

    // Connects to host (a name or an IPv4 address) at port (decimal text)
    // and takes the time-out (decimal text, milliseconds) for the connection
    // and every later send and receive.
    // 0 connected; -3 no socket could be created; -4 the socket's receive
    // time-out could not be set; -5 the connection was refused, failed or did
    // not complete within the time-out; -6 the host name could not be
    // resolved (the reason is shown through ShowMessage), or the port or
    // time-out text is not a number. -1 and -2: the socket library could not
    // be started, or is too old (platforms that have one to start).
    int Connect(std::string_view host, std::string_view port, std::string_view timeout);

    // One exchange of up to three attempts (send, then receive, the receive
    // being tried even when the send failed). framing: ModbusTcp or
    // RtuOverTcp. data: the values to write for function 16 (count of them)
    // and the buffer for the values read (room for count). Reads 1, 2, 3, 70;
    // writes one value 6, 71 (singleValue); writes count values 16.
    // An answer counts only when it belongs to the request (ModbusFrames.h);
    // Modbus TCP answers to earlier requests are passed over. Before each
    // attempt whatever waits on the socket is dropped, and an attempt after
    // a time-out (which closes the connection) or after the instrument
    // closed it connects again.
    // 0 success; -1 failure or an unknown framing.
    int Transact(int framing, std::int16_t* data, std::uint16_t startAddress, std::uint16_t functionCode,
                 std::uint8_t unitIdentifier, std::uint16_t count, std::int16_t singleValue);

    // 0 closed; -1 there was no socket or closing failed.
    int CloseSocket();

    bool IsConnected() const { return socket_.isOpen(); }
    int Timeout() const { return timeout_; }
    int TransactionCounter() const { return transactionCounter_; }
    // Whether the watchdog expired during the last send or receive.
    bool TimedOut() const { return timedOut_; }
    // Why the last exchange failed, for the log ("stale transaction 12,
    // expected 13"); empty after a success.
    const std::string& LastFailure() const { return lastFailure_; }

private:
    using Clock = std::chrono::steady_clock;

    bool Reconnect();
    bool SendRequest(int framing, ModbusRequest& request);
    bool ReceiveAnswer(int framing, const ModbusRequest& request, std::uint16_t count);
    // The connection ended under the link (time-out, the peer closed it):
    // the next attempt connects again.
    void LoseConnection();

    void StartWatchdog();
    bool WatchdogExpired();
    void StopWatchdog() { watchdogRunning_ = false; }

    // The watchdog: a deadline checked by the send and receive loops; when it
    // passes, the socket is closed and the timed-out flag set.
    bool watchdogRunning_ = false;
    Clock::time_point watchdogDeadline_{};
    TcpSocket socket_;
    std::uint16_t crc_ = 0xFFFF;
    int transactionCounter_ = 0;
    int timeout_ = 3000;
    std::int16_t* data_ = nullptr;
    std::uint16_t functionCode_ = 0;
    std::array<std::uint8_t, BufferSize> requestBuffer_{};
    std::array<std::uint8_t, BufferSize> responseBuffer_{};
    bool timedOut_ = false;

    // Where Connect went, for connecting again within an exchange.
    std::string host_;
    std::uint16_t port_ = 0;
    bool connectionLost_ = false;
    std::string lastFailure_;
};
