// A Modbus TCP server on the loopback interface that writes down every
// request it gets and every connection made to it, so that tests can see
// which function codes, addresses and values went over the wire. It answers
// reads (1, 2, 3, 4, 70) with the value set for the address (0 otherwise), echoes
// writes (6, 16, 71), and answers exception 04 to the function codes it is
// told to refuse. Runs on its own thread.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct RecordedRequest {
    int function = 0;
    int address = 0;
    int value = 0; // the count of a read, the (first) value of a write, signed 16-bit

    friend bool operator==(const RecordedRequest&, const RecordedRequest&) = default;
};

class RecordingModbusServer {
public:
    RecordingModbusServer();
    ~RecordingModbusServer();
    RecordingModbusServer(const RecordingModbusServer&) = delete;
    RecordingModbusServer& operator=(const RecordingModbusServer&) = delete;

    int port() const { return port_; }

    void setValue(int address, qint16 value);
    void refuseFunction(int function);

    std::vector<RecordedRequest> requests();
    int connections();

private:
    void serve();
    void serveConnection(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<int, qint16> values_;
    std::set<int> refused_;
    std::vector<RecordedRequest> requests_;
    int connections_ = 0;
    std::thread thread_;
};

// A loopback port on which nothing listens: connections are refused.
int refusingPort();
