// The link of one controller operation: the serial RTU link or the TCP link,
// as the communication settings choose, behind one small interface so that
// the operations read the same whichever carries them. Created, opened, used
// for single-register exchanges and closed within one operation; a link still
// open when the object goes away (an exception in the middle of an
// operation) is closed then.
#pragma once

#include "Settings.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class CModBusRTU;
class CModBusTCP;

class ControllerLink {
public:
    enum class Kind { Serial, Tcp, Unknown };

    explicit ControllerLink(const ParametersCommunication& settings);
    ~ControllerLink();
    ControllerLink(const ControllerLink&) = delete;
    ControllerLink& operator=(const ControllerLink&) = delete;

    // ConnectionType 0 serial, 1 TCP, anything else unknown.
    static Kind KindOf(const ParametersCommunication& settings);
    Kind kind() const { return kind_; }
    bool isSerial() const { return kind_ == Kind::Serial; }

    // Opens the serial port with the stored line settings, or connects to
    // IpUrl at TcpPort (a failed connection closes the socket again). False
    // when that failed or the kind is unknown.
    bool open();
    // One register read with the function code at the address, count 1;
    // value receives the 16-bit answer.
    bool read(int functionCode, quint16 address, qint16& value);
    // One single-value write with the function code at the address.
    bool write(int functionCode, quint16 address, qint16 value);
    // Closes the port or the socket; false when closing failed.
    bool close();
    // Why the last open, read or write failed, for the log and the user
    // ("answer from address 99, expected 1"); empty after a success.
    const QString& failure() const { return failure_; }

private:
    bool transact(int functionCode, quint16 address, qint16* data, qint16 singleValue);

    ParametersCommunication settings_;
    Kind kind_;
    std::unique_ptr<CModBusRTU> rtu_;
    std::unique_ptr<CModBusTCP> tcp_;
    QString failure_;
};
