// The simulator's input/output: one transport (a serial port, a new
// pseudo-terminal, or a TCP server for Modbus TCP or RTU over TCP), served
// by a single-threaded poll loop that cuts requests out of what arrives,
// lets the instrument answer, shapes the answers with the faults asked for,
// and reports what the requests changed on the report stream.
//
// No client can lock the others out: a TCP connection that has sent nothing
// for the idle time-out is closed, and when the connection limit is reached
// a new client takes the place of the connection idle longest. The report
// goes out through a buffer the loop never waits on.
#pragma once

#include "FaultInjection.h"
#include "ReportOutput.h"
#include "RequestFraming.h"
#include "SerialPort.h"
#include "SimulatedInstrument.h"
#include "SimulatorOptions.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <span>
#include <string>

class SimulatorServer {
public:
    SimulatorServer(SimulatedInstrument& instrument, FaultSettings faults, ReportOutput& report);
    ~SimulatorServer();
    SimulatorServer(const SimulatorServer&) = delete;
    SimulatorServer& operator=(const SimulatorServer&) = delete;

    // Opens the transport of the options. Returns an error text, empty on success.
    std::string open(const SimulatorOptions& options);
    // Where clients connect: the pseudo-terminal's path, HOST:PORT, or the serial device.
    const std::string& endpoint() const { return endpoint_; }

    // Runs the task every period, between requests (--watch looks at the
    // description file this way). Set before run().
    void setPeriodicTask(std::chrono::milliseconds period, std::function<void()> task);

    // Answers every request in place of the instrument alone (a bus of
    // instruments on one port, InstrumentBus.h). Set before run().
    using Responder = std::function<ModbusBytes(Framing, std::span<const std::uint8_t> request)>;
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    // The client's side of the pseudo-terminal, whose line settings the
    // client sets; -1 for the other transports.
    int terminalFd() const { return ptyPeerFd_; }

    // Serves until stopFd becomes readable. Returns an error text when the
    // loop itself failed, empty otherwise.
    std::string run(int stopFd);

private:
    using Clock = std::chrono::steady_clock;
    struct Scheduled {
        Clock::time_point due;
        ModbusBytes bytes;
        bool closeAfter = false;
    };
    struct Channel {
        int fd = -1;
        bool isConnection = false; // a TCP client: closed when it goes away
        RtuRequestStream rtu;
        ModbusTcpRequestStream tcp;
        Clock::time_point lastInput;
        Clock::time_point lastActivity; // input taken or answer sent: what the idle time-out counts from
        std::deque<Scheduled> scheduled;
        ModbusBytes outbox;
        bool closeWhenSent = false;
        bool closed = false;
    };

    Channel& addChannel();
    std::string openPseudoTerminal();
    std::string openSerial(const SimulatorOptions& options);
    std::string openListener(const SimulatorOptions& options);

    void acceptConnections();
    void acceptConnection(int fd);
    // A connection with an answer still to send is busy, however long ago
    // its request came.
    static bool busy(const Channel& channel);
    void closeIdleConnections(Clock::time_point now);
    void receive(Channel& channel);
    void serveRequests(Channel& channel, bool lineWentQuiet);
    void answer(Channel& channel, const ModbusBytes& request);
    void dumpImage();
    void releaseDue(Channel& channel, Clock::time_point now);
    void send(Channel& channel);
    void close(Channel& channel);
    int pollTimeout(Clock::time_point now) const;

    SimulatedInstrument& instrument_;
    FaultInjector faults_;
    ReportOutput& report_;
    std::chrono::milliseconds idleTimeout_{0};
    std::size_t connectionLimit_ = 64;
    Framing framing_ = Framing::Rtu;
    std::string endpoint_;
    int listenFd_ = -1;
    int ptyPeerFd_ = -1; // the pseudo-terminal's client side, held open so the pair lives between clients
    SerialPort serialPort_;
    std::string imageDumpFile_;
    std::string lineLost_; // why the serial line or pseudo-terminal can no longer be read
    std::list<Channel> channels_;
    std::function<void()> periodicTask_;
    Responder responder_;
    std::chrono::milliseconds taskPeriod_{0};
    Clock::time_point taskDue_;
};
