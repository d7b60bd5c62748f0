/*
 * Puts the serial and TCP transports behind one open, read, write and close, chosen by the
 * connection type of the settings: 0 is serial, 1 is TCP, anything else opens nothing. open
 * creates the transport, and the later calls act on whichever one exists, one register per
 * exchange. After each exchange failure_ holds the transport's reason, and it is empty on success.
 * A transport still open when the link is destroyed is closed then, so an early return or an
 * exception does not leave it open.
 */
#include "ControllerLink.h"

#include "CModBusRTU.h"
#include "CModBusTCP.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The port name is a zero-terminated field; a full field has no terminator.
std::string_view portNameOf(const ParametersCommunication& settings) {
    const char* name = settings.Port.data();
    // strnlen stops at the field size; a full field of eight characters with no zero gives all
    // eight.
    return std::string_view(name, strnlen(name, settings.Port.size()));
}

std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

ControllerLink::ControllerLink(const ParametersCommunication& settings)
    : settings_(settings), kind_(KindOf(settings)) {}

ControllerLink::~ControllerLink() {
    if (rtu_ && rtu_->IsOpen())
        rtu_->Close();
    if (tcp_ && tcp_->IsConnected())
        tcp_->CloseSocket();
}

ControllerLink::Kind ControllerLink::KindOf(const ParametersCommunication& settings) {
    switch (settings.ConnectionType) {
    case 0:
        return Kind::Serial;
    case 1:
        return Kind::Tcp;
    default:
        return Kind::Unknown;
    }
}

bool ControllerLink::open() {
    failure_.clear();
    switch (kind_) {
    case Kind::Serial: {
        rtu_ = std::make_unique<CModBusRTU>();
        // A negative time-out is taken as none rather than as an endless one.
        const auto timeout = static_cast<std::uint32_t>(std::max(settings_.TimeoutMs, 0));
        if (rtu_->Open(portNameOf(settings_), settings_.BaudRateIndex, timeout, settings_.StopBitsCode,
                       settings_.ParitySetting, settings_.DataBitsCode) == 0)
            return true;
        failure_ = QStringLiteral("the serial port %1 could not be opened")
                       .arg(QString::fromLocal8Bit(portNameOf(settings_)));
        return false;
    }
    case Kind::Tcp: {
        tcp_ = std::make_unique<CModBusTCP>();
        // Connect takes text, so the port and time-out are written in decimal, e.g. 502 as "502".
        const QByteArray port = QByteArray::number(settings_.TcpPort);
        const QByteArray timeout = QByteArray::number(settings_.TimeoutMs);
        if (tcp_->Connect(viewOf(settings_.IpUrl), viewOf(port), viewOf(timeout)) == 0)
            return true;
        // Closes whatever the failed Connect left; failure_ gives host and port, but not Connect's
        // code.
        tcp_->CloseSocket();
        failure_ = QStringLiteral("no connection to %1:%2")
                       .arg(QString::fromLocal8Bit(settings_.IpUrl))
                       .arg(settings_.TcpPort);
        return false;
    }
    case Kind::Unknown:
        break;
    }
    return false;
}

bool ControllerLink::transact(int functionCode, quint16 address, qint16* data, qint16 singleValue) {
    // An address that does not fit its byte would reach another instrument
    // once cut (257 is unit 1), and 0 reaches all of them.
    if (settings_.ModbusAddress < 1 || settings_.ModbusAddress > 255) {
        failure_ = QStringLiteral("Modbus address %1 is not one of 1 to 255").arg(settings_.ModbusAddress);
        return false;
    }
    const auto slave = static_cast<std::uint8_t>(settings_.ModbusAddress);
    bool succeeded = false;
    if (rtu_) {
        // The serial transport takes no single value, so a write reaches it only through data,
        // with a count of 1.
        succeeded = rtu_->Transact(slave, static_cast<std::uint32_t>(functionCode), address, 1, data) == 0;
        failure_ = QString::fromStdString(rtu_->LastFailure());
    } else if (tcp_) {
        // TcpProtocol selects the framing (0 Modbus TCP, 1 RTU over TCP); any other value makes
        // Transact fail.
        succeeded = tcp_->Transact(settings_.TcpProtocol, data, address,
                                   static_cast<std::uint16_t>(functionCode), slave, 1, singleValue) == 0;
        failure_ = QString::fromStdString(tcp_->LastFailure());
    }
    // On success failure_ is always empty, even if the transport kept a reason from an earlier
    // attempt.
    if (succeeded)
        failure_.clear();
    return succeeded;
}

bool ControllerLink::read(int functionCode, quint16 address, qint16& value) {
    // The value read arrives only through the data pointer; the single value of 0 plays no part in
    // a read.
    return transact(functionCode, address, &value, 0);
}

bool ControllerLink::write(int functionCode, quint16 address, qint16 value) {
    // The value goes both as the single value and as the data of a multiple
    // write (function 16 with a count of 1).
    qint16 data = value;
    return transact(functionCode, address, &data, value);
}

bool ControllerLink::close() {
    if (rtu_)
        return rtu_->Close() == 0;
    if (tcp_)
        return tcp_->CloseSocket() == 0;
    // Before open, or for an unknown kind, there is nothing to close and false comes back.
    return false;
}
