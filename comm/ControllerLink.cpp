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
    switch (kind_) {
    case Kind::Serial: {
        rtu_ = std::make_unique<CModBusRTU>();
        // A negative time-out is taken as none rather than as an endless one.
        const auto timeout = static_cast<std::uint32_t>(std::max(settings_.TimeoutMs, 0));
        return rtu_->Open(portNameOf(settings_), settings_.BaudRateIndex, timeout, settings_.StopBitsCode,
                          settings_.ParitySetting, settings_.DataBitsCode) == 0;
    }
    case Kind::Tcp: {
        tcp_ = std::make_unique<CModBusTCP>();
        const QByteArray port = QByteArray::number(settings_.TcpPort);
        const QByteArray timeout = QByteArray::number(settings_.TimeoutMs);
        if (tcp_->Connect(viewOf(settings_.IpUrl), viewOf(port), viewOf(timeout)) == 0)
            return true;
        tcp_->CloseSocket();
        return false;
    }
    case Kind::Unknown:
        break;
    }
    return false;
}

bool ControllerLink::read(int functionCode, quint16 address, qint16& value) {
    if (rtu_)
        return rtu_->Transact(static_cast<std::uint32_t>(settings_.ModbusAddress),
                              static_cast<std::uint32_t>(functionCode), address, 1, &value) == 0;
    if (tcp_)
        return tcp_->Transact(settings_.TcpProtocol, &value, address,
                              static_cast<std::uint16_t>(functionCode),
                              static_cast<std::uint8_t>(settings_.ModbusAddress), 1, 0) == 0;
    return false;
}

bool ControllerLink::write(int functionCode, quint16 address, qint16 value) {
    // The value goes both as the single value and as the data of a multiple
    // write (function 16 with a count of 1).
    qint16 data = value;
    if (rtu_)
        return rtu_->Transact(static_cast<std::uint32_t>(settings_.ModbusAddress),
                              static_cast<std::uint32_t>(functionCode), address, 1, &data) == 0;
    if (tcp_)
        return tcp_->Transact(settings_.TcpProtocol, &data, address, static_cast<std::uint16_t>(functionCode),
                              static_cast<std::uint8_t>(settings_.ModbusAddress), 1, value) == 0;
    return false;
}

bool ControllerLink::close() {
    if (rtu_)
        return rtu_->Close() == 0;
    if (tcp_)
        return tcp_->CloseSocket() == 0;
    return false;
}
