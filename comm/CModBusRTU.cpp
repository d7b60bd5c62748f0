#include "CModBusRTU.h"

#include "ModbusCrc.h"
#include "ModbusFrames.h"

#include <algorithm>
#include <thread>

namespace {

using std::chrono::milliseconds;

constexpr int BaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 256000};

SerialParity parityFromCode(int parityCode) {
    switch (parityCode) {
    case 0:
        return SerialParity::Even;
    case 1:
        return SerialParity::Odd;
    case 2:
        return SerialParity::None;
    case 3:
        return SerialParity::Mark;
    default:
        return SerialParity::Space;
    }
}

// Keeps the transmitter keyed for a moment after the last byte left, measured
// on the clock. The end of the wait spins, because a sleep may overshoot by
// more than the wait itself; the rest sleeps, so that this thread does not
// hold the processor that the system needs meanwhile (on a pseudo-terminal
// the kernel hands the request on to the other end in a worker thread, and a
// spinning caller keeps that worker, and so the answer, waiting).
void busyWait(milliseconds wait) {
    constexpr std::chrono::microseconds SpunEnd(150);
    const auto until = std::chrono::steady_clock::now() + wait;
    if (wait > SpunEnd)
        std::this_thread::sleep_until(until - SpunEnd);
    while (std::chrono::steady_clock::now() < until) {
    }
}

} // namespace

std::uint8_t ReceiveErrorOf(AnswerFault fault) {
    switch (fault) {
    case AnswerFault::None:
        return RtuAnswerValid;
    case AnswerFault::Missing:
    case AnswerFault::Exception:
        return RtuAnswerTooShort;
    case AnswerFault::CrcWrong:
        return RtuAnswerCrcMismatch;
    default:
        return RtuAnswerForeign;
    }
}

int RtuBaudRateFromIndex(int baudRateIndex) {
    if (baudRateIndex < 0 || baudRateIndex >= static_cast<int>(std::size(BaudRates)))
        return 9600;
    return BaudRates[baudRateIndex];
}

RtuTimeouts RtuTimeoutsForBaudRate(int baudRate, std::uint32_t extraTimeoutMs) {
    const milliseconds extra(extraTimeoutMs);
    switch (baudRate) {
    case 1200:
        return {milliseconds(640), milliseconds(32), milliseconds(48) + extra, milliseconds(8)};
    case 2400:
        return {milliseconds(320), milliseconds(16), milliseconds(24) + extra, milliseconds(3)};
    case 4800:
        return {milliseconds(160), milliseconds(8), milliseconds(12) + extra, milliseconds(2)};
    case 9600:
        return {milliseconds(80), milliseconds(4), milliseconds(6) + extra, milliseconds(1)};
    case 19200:
        return {milliseconds(40), milliseconds(3), milliseconds(3) + extra, milliseconds(1)};
    default:
        return {milliseconds(1), milliseconds(2), milliseconds(2) + extra, milliseconds(1)};
    }
}

int CModBusRTU::Open(std::string_view portName, int baudRateIndex, std::uint32_t extraTimeoutMs,
                     int stopBitsCode, int parityCode, int dataBitsCode) {
    baudRate_ = RtuBaudRateFromIndex(baudRateIndex);
    extraTimeout_ = extraTimeoutMs;

    SerialSettings settings;
    settings.baudRate = baudRate_;
    settings.dataBits = dataBitsCode + 5;
    settings.parity = parityFromCode(parityCode);
    settings.stopBits = stopBitsCode == 0 ? SerialStopBits::One : SerialStopBits::Two;

    if (const std::error_code error = port_.open(portName, settings)) {
        if (error == SerialError::SettingsUnreadable)
            return -2;
        if (error == SerialError::SettingsRefused)
            return -3;
        return -1;
    }
    // DTR stays on for adapters powered from it; RTS keys the transmitter and
    // rests low. Ports without modem lines accept both calls as done.
    port_.setDtr(true);
    port_.setRts(false);
    port_.purge();
    timeouts_ = RtuTimeoutsForBaudRate(baudRate_, extraTimeout_);
    return 0;
}

int CModBusRTU::Close() {
    if (!port_.isOpen())
        return 1;
    port_.setRts(false);
    port_.purge();
    return port_.close() ? 1 : 0;
}

int CModBusRTU::Transact(std::uint32_t slaveAddress, std::uint32_t functionCode, std::uint32_t startAddress,
                         std::uint32_t count, std::int16_t* data) {
    slaveAddress_ = slaveAddress;
    functionCode_ = functionCode;
    startAddress_ = startAddress;
    count_ = count;
    data_ = data;

    lastFailure_.clear();

    const std::size_t expected = RtuExpectedLength(functionCode_, count_);
    // A function code without a frame, or an answer longer than the response
    // buffer can hold (a count no instrument can answer), is not sent at all.
    if (expected == 0 || expected + RtuLeadingBytesSkipped > ResponseBufferSize) {
        lastFailure_ = "function code " + std::to_string(functionCode) + " with count " +
                       std::to_string(count) + " is not handled";
        return 1;
    }
    expectedLength_ = static_cast<int>(expected);

    for (int attempt = 0; attempt < 3; ++attempt) {
        crc_ = ModbusCrcInitial;
        port_.purge();
        SendRequest();
        ReceiveAnswer();
        if (receiveError_ == RtuAnswerValid) {
            lastFailure_.clear();
            return 0;
        }
    }
    return 1;
}

void CModBusRTU::SendRequest() {
    const std::int16_t value = data_ ? data_[0] : 0;
    const ModbusBytes frame =
        BuildRtuRequest(static_cast<std::uint8_t>(slaveAddress_), functionCode_,
                        static_cast<std::uint16_t>(startAddress_), static_cast<std::uint16_t>(count_), value);
    requestLength_ = std::min(frame.size(), requestBuffer_.size());
    std::copy_n(frame.begin(), requestLength_, requestBuffer_.begin());
    crc_ = static_cast<std::uint16_t>(requestBuffer_[requestLength_ - 2] |
                                      (requestBuffer_[requestLength_ - 1] << 8));

    port_.setRts(true);
    port_.write(std::span(requestBuffer_.data(), requestLength_));
    // write() only queues the bytes; the wait of the table starts once the
    // last one has left the port.
    port_.waitUntilSent();
    busyWait(timeouts_.waitBeforeRtsDrops);
    port_.setRts(false);
}

void CModBusRTU::ReceiveAnswer() {
    std::fill(responseBuffer_.begin(), responseBuffer_.end(), 0);
    const std::size_t requested = static_cast<std::size_t>(expectedLength_) + RtuLeadingBytesSkipped;
    const milliseconds total = timeouts_.total(requested);
    const SerialPort::ReadResult read = port_.read(std::span(responseBuffer_.data(), requested), requested,
                                                   total, timeouts_.intervalBetweenBytes, total);
    // Values go into the caller's buffer: count elements for register reads,
    // one per data byte for coil reads (ceil(count / 8) <= count).
    std::span<std::int16_t> values;
    if (data_)
        values = std::span(data_, count_);
    ModbusRequest request;
    request.address = static_cast<std::uint8_t>(slaveAddress_);
    request.functionCode = static_cast<std::uint16_t>(functionCode_);
    request.startAddress = static_cast<std::uint16_t>(startAddress_);
    request.count = static_cast<std::uint16_t>(count_);
    request.singleValue = data_ ? data_[0] : 0;
    const AnswerVerdict verdict =
        CheckSerialRtuAnswer(std::span(responseBuffer_.data(), read.count), request, values);
    receiveError_ = ReceiveErrorOf(verdict.fault);
    lastFailure_ = verdict.reason;
}
