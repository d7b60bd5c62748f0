/*
 * Implements HidController on hidapi. Each controller holds at most one hid_device handle, with
 * the opened device's description and output report length kept beside it. Open enumerates by
 * vendor and product ID and picks the device by version number; reads and writes then use that
 * handle until Release or destruction. The factory initialises hidapi's process-wide state, and
 * the last controller destroyed shuts it down, tracked by a shared counter.
 */
#include "HidapiController.h"

#include "HidReportDescriptor.h"

#include <hidapi.h>

#include <cwchar>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace reflash {

namespace {

// What a bootloader takes: 64 bytes of data behind the report ID.
constexpr std::size_t DefaultOutputReportLength = 65;
// hidapi cuts longer input reports to the buffer it is given.
constexpr std::size_t InputReportCapacity = 1024;

// Encodes each wide character as one code point in one to four UTF-8 bytes, dropping values from
// 0x110000 up. For example, 0xE9 becomes 0xC3 0xA9.
std::string Utf8Of(const wchar_t* text) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const auto code = static_cast<std::uint32_t>(*text);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x110000) {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

HidDeviceInfo InfoOf(const hid_device_info& device) {
    HidDeviceInfo info;
    info.vendorId = device.vendor_id;
    info.productId = device.product_id;
    // This is the device's release number, which for a bootloader is its bootloader identifier.
    info.versionNumber = device.release_number;
    info.serialNumber = Utf8Of(device.serial_number);
    info.productName = Utf8Of(device.product_string);
    info.vendorName = Utf8Of(device.manufacturer_string);
    return info;
}

// The output report length from the hidraw node's report descriptor; the
// bootloader's 65 bytes when the node cannot tell (hidapi over libusb, or a
// descriptor without output reports).
std::size_t OutputReportLengthOfPath(const char* path) {
#if defined(__linux__) && defined(HIDIOCGRDESC)
    // Only hidraw device nodes can be asked for their report descriptor.
    if (path && std::string(path).rfind("/dev/hidraw", 0) == 0) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            int size = 0;
            hidraw_report_descriptor descriptor{};
            std::size_t length = 0;
            // The size must fit the fixed buffer in hidraw_report_descriptor before the descriptor
            // itself is fetched.
            if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 &&
                size <= static_cast<int>(sizeof descriptor.value)) {
                descriptor.size = static_cast<std::uint32_t>(size);
                if (::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0)
                    length = OutputReportLengthOf({descriptor.value, descriptor.size});
            }
            ::close(fd);
            // The node is closed either way, and a length of 0 falls through to the default.
            if (length > 0)
                return length;
        }
    }
#else
    (void)path;
#endif
    return DefaultOutputReportLength;
}

// hid_exit() releases hidapi for the whole process: only the last
// controller may call it. The library is used from one thread.
int liveControllers = 0;

class HidapiController : public HidController {
public:
    // Counting live controllers lets the destructor tell when it is the last one.
    HidapiController() { ++liveControllers; }
    ~HidapiController() override {
        // The handle is closed before hidapi may be shut down.
        Release();
        if (--liveControllers == 0)
            hid_exit();
    }

    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> devices;
        // Vendor and product 0 list every device.
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* device = list; device; device = device->next)
            devices.push_back(InfoOf(*device));
        hid_free_enumeration(list);
        return devices;
    }

    bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) override {
        Release();
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (const hid_device_info* device = list; device; device = device->next) {
            // Devices without a path cannot be opened and are skipped.
            if (device->release_number != versionNumber || !device->path)
                continue;
            handle_ = hid_open_path(device->path);
            if (handle_) {
                // The description and report length change only when opening succeeds. A failed
                // Open leaves them as they were, with the handle null.
                opened_ = InfoOf(*device);
                outputReportLength_ = OutputReportLengthOfPath(device->path);
            }
            // The loop stops at the first device whose version matches, whether or not it opened,
            // so later matches are never tried.
            break;
        }
        hid_free_enumeration(list);
        return handle_ != nullptr;
    }

    std::optional<HidDeviceInfo> OpenedDevice() const override {
        if (!handle_)
            return std::nullopt;
        // Release does not clear opened_, so the handle check keeps a stale description from being
        // returned.
        return opened_;
    }

    std::size_t OutputReportLength() const override { return handle_ ? outputReportLength_ : 0; }

    bool WriteOutputReport(std::span<const std::uint8_t> report) override {
        if (!handle_ || report.empty())
            return false;
        // A write counts only when hidapi reports the whole report written.
        return hid_write(handle_, report.data(), report.size()) == static_cast<int>(report.size());
    }

    std::optional<std::vector<std::uint8_t>> ReadInputReport(std::chrono::milliseconds timeout) override {
        if (!handle_)
            return std::nullopt;
        std::vector<std::uint8_t> report(InputReportCapacity);
        const int count =
            hid_read_timeout(handle_, report.data(), report.size(), static_cast<int>(timeout.count()));
        // hidapi gives 0 on timeout and a negative value on error, and both give nothing here.
        if (count <= 0)
            return std::nullopt;
        // Trims the buffer to the bytes actually received.
        report.resize(static_cast<std::size_t>(count));
        return report;
    }

    void Release() override {
        if (handle_)
            hid_close(handle_);
        handle_ = nullptr;
    }

private:
    hid_device* handle_ = nullptr;
    HidDeviceInfo opened_;
    std::size_t outputReportLength_ = DefaultOutputReportLength;
};

} // namespace

std::unique_ptr<HidController> MakeHidapiController() {
    // When initialisation fails no controller is made, so liveControllers stays unchanged.
    if (hid_init() != 0)
        return nullptr;
    return std::make_unique<HidapiController>();
}

std::unique_ptr<HidController> MakeSystemHidController() {
    // The system controller built here is always the hidapi one.
    return MakeHidapiController();
}

} // namespace reflash
