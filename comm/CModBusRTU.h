// The Modbus RTU link over a serial port: one instrument, one request and one
// answer per exchange, through an RS-485 adapter whose transmitter is keyed
// by RTS. The communication controller opens it around every operation.
// Frames are built and checked by ModbusFrames; this class owns the port,
// the line timing and the retries.
#pragma once

#include "ModbusFrames.h"
#include "SerialPort.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// How an answer on the serial line was judged.
enum : std::uint8_t {
    RtuAnswerValid = 0,
    RtuAnswerTooShort = 1, // also: no answer, an exception answer, a function code not handled
    RtuAnswerCrcMismatch = 2,
    RtuAnswerForeign = 3, // another address, function code, byte count or echo
};
std::uint8_t ReceiveErrorOf(AnswerFault fault);

// The rate for a baud-rate index of the settings (1200 ... 256000); 9600 for
// an index outside the table.
int RtuBaudRateFromIndex(int baudRateIndex);

// How long the link waits on the line at a baud rate, with extra the
// configured response time-out in milliseconds.
struct RtuTimeouts {
    std::chrono::milliseconds intervalBetweenBytes;
    std::chrono::milliseconds totalPerByte; // times the number of bytes asked for
    std::chrono::milliseconds totalConstant;
    std::chrono::milliseconds waitBeforeRtsDrops; // after the frame has left
    std::chrono::milliseconds total(std::size_t bytesRequested) const {
        return totalPerByte * static_cast<long long>(bytesRequested) + totalConstant;
    }
};
RtuTimeouts RtuTimeoutsForBaudRate(int baudRate, std::uint32_t extraTimeoutMs);

class CModBusRTU {
public:
    static constexpr std::size_t RequestBufferSize = 8;
    static constexpr std::size_t ResponseBufferSize = 65536;

    CModBusRTU() = default;
    CModBusRTU(const CModBusRTU&) = delete;
    CModBusRTU& operator=(const CModBusRTU&) = delete;

    // Opens the port (a name such as ttyUSB0, or a path) with the codes of
    // the settings store: baud-rate index, stop bits 0 one / other two,
    // parity 0 even, 1 odd, 2 none, 3 mark, other space, data bits code + 5.
    // 0 opened; -1 the port could not be opened; -2 its settings could not be
    // read; -3 the new settings were refused.
    int Open(std::string_view portName, int baudRateIndex, std::uint32_t extraTimeoutMs, int stopBitsCode,
             int parityCode, int dataBitsCode);

    // 0 closed; 1 not open, or closing failed.
    int Close();

    // One exchange of up to three attempts. data holds the value to write
    // (first element, functions 5, 6, 71) and receives the values read (count
    // elements for 3, 4, 70; ceil(count / 8) for 1, 2). An answer counts only
    // when it belongs to the request (ModbusFrames.h); whatever waits on the
    // port is dropped before each attempt. 0 a valid answer arrived; 1 none
    // in three attempts, or the function code is not handled (then nothing
    // is sent).
    int Transact(std::uint32_t slaveAddress, std::uint32_t functionCode, std::uint32_t startAddress,
                 std::uint32_t count, std::int16_t* data);

    bool IsOpen() const { return port_.isOpen(); }
    // The rate chosen by the last Open.
    int BaudRate() const { return baudRate_; }
    // How the last answer was judged: 0 valid, 1 too short or an exception
    // answer, 2 CRC mismatch, 3 an answer that does not belong to the
    // request (another address, function code, byte count or echo).
    std::uint8_t ReceiveError() const { return receiveError_; }
    // Why the last exchange failed, for the log ("answer from address 99,
    // expected 1"); empty after a success.
    const std::string& LastFailure() const { return lastFailure_; }

private:
    void SendRequest();
    void ReceiveAnswer();

    std::uint32_t slaveAddress_ = 0;
    std::uint32_t functionCode_ = 0;
    std::uint32_t startAddress_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t extraTimeout_ = 0;
    std::int16_t* data_ = nullptr;
    std::array<std::uint8_t, RequestBufferSize> requestBuffer_{};
    std::size_t requestLength_ = 0;
    std::array<std::uint8_t, ResponseBufferSize> responseBuffer_{};
    std::uint16_t crc_ = 0xFFFF;
    int expectedLength_ = 0;
    std::uint8_t receiveError_ = 0;
    std::string lastFailure_;
    int baudRate_ = 9600;
    RtuTimeouts timeouts_ = RtuTimeoutsForBaudRate(9600, 0);
    SerialPort port_;
};
