#include "SimulatedHidBootloader.h"

namespace reflash {

namespace {

constexpr std::size_t ReportData = 64;
constexpr std::size_t PacketHeader = 6; // command, address (4), block size

} // namespace

SimulatedHidBootloader::SimulatedHidBootloader(ReflashClock& clock, Settings settings)
    : clock_(clock), settings_(std::move(settings)) {}

bool SimulatedHidBootloader::Present() const {
    const std::uint64_t now = clock_.NowMs();
    return now >= presentFrom_ && now < presentUntil_;
}

void SimulatedHidBootloader::SetPresence(std::uint64_t from, std::uint64_t until) {
    presentFrom_ = from;
    presentUntil_ = until;
}

std::vector<HidDeviceInfo> SimulatedHidBootloader::Enumerate() {
    std::vector<HidDeviceInfo> devices = others_;
    if (Present())
        devices.push_back(settings_.identity);
    return devices;
}

bool SimulatedHidBootloader::Open(std::uint16_t vendorId, std::uint16_t productId,
                                  std::uint16_t versionNumber) {
    const HidDeviceInfo& me = settings_.identity;
    opened_ = Present() && me.vendorId == vendorId && me.productId == productId &&
              me.versionNumber == versionNumber;
    return opened_;
}

std::optional<HidDeviceInfo> SimulatedHidBootloader::OpenedDevice() const {
    if (!opened_ || !Present())
        return std::nullopt;
    return settings_.identity;
}

std::size_t SimulatedHidBootloader::OutputReportLength() const {
    return OpenedDevice() ? settings_.outputReportLength : 0;
}

bool SimulatedHidBootloader::WriteOutputReport(std::span<const std::uint8_t> report) {
    if (!OpenedDevice() || writesFail_)
        return false;
    reports_.emplace_back(report.begin(), report.end());
    // A device without numbered reports takes only report ID 0, and only
    // reports of exactly its length.
    if (report.size() != settings_.outputReportLength || report[0] != 0)
        return false;
    Take(report.subspan(1));
    return true;
}

void SimulatedHidBootloader::Take(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        ++unknownReports_;
        return;
    }
    switch (data[0]) {
    case 0x02: {
        ++infoRequests_;
        if (silent_)
            break;
        std::vector<std::uint8_t> answer(settings_.inputReportLength, 0);
        if (answer.size() >= 8) {
            answer[0] = 0x02;
            answer[1] = settings_.blockSize;
            answer[2] = settings_.addressUnit;
            for (int i = 0; i < 4; ++i)
                answer[4 + i] = static_cast<std::uint8_t>(settings_.applicationStart >> (8 * i));
        }
        pending_.push_back(std::move(answer));
        break;
    }
    case 0x04:
        ++erases_;
        image_.clear();
        break;
    case 0x05: {
        if (data.size() < ReportData || data[5] > ReportData - PacketHeader) {
            ++unknownReports_;
            break;
        }
        Packet packet;
        for (int i = 0; i < 4; ++i)
            packet.address |= static_cast<std::uint32_t>(data[1 + i]) << (8 * i);
        packet.blockSize = data[5];
        packet.data.assign(data.begin() + (ReportData - packet.blockSize), data.begin() + ReportData);
        image_[packet.address] = packet.data;
        packets_.push_back(std::move(packet));
        break;
    }
    case 0x06:
        endOfImage_ = true;
        break;
    case 0x08:
        runApplication_ = true;
        break;
    default:
        ++unknownReports_;
        break;
    }
}

std::optional<std::vector<std::uint8_t>>
SimulatedHidBootloader::ReadInputReport(std::chrono::milliseconds timeout) {
    if (!OpenedDevice())
        return std::nullopt;
    if (pending_.empty()) {
        // Nothing will arrive: the wait passes on the clock.
        clock_.SleepMs(static_cast<std::uint32_t>(timeout.count()));
        return std::nullopt;
    }
    std::vector<std::uint8_t> report = std::move(pending_.front());
    pending_.pop_front();
    return report;
}

void SimulatedHidBootloader::Release() {
    opened_ = false;
}

} // namespace reflash
