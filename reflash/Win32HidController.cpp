// The HID controller over Windows' own HID stack: devices are found through
// SetupAPI's HID interface class, identified and opened through hid.dll, and
// their reports move through overlapped ReadFile / WriteFile on the device
// handle. Windows puts the report ID before every report's data in both
// directions; reports are exactly the lengths the device's capabilities give.
#include "Win32HidController.h"

#include <Win32Text.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <setupapi.h>
// MinGW's HID headers declare hid.dll's C functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>

namespace reflash {

namespace {

// A write that the device does not take within this time has failed.
constexpr DWORD WriteTimeoutMs = 5000;
// hid.dll's limit for its string descriptors, in characters.
constexpr std::size_t HidTextCapacity = 127;

// Opens a device interface path; access 0 only queries attributes and texts
// (devices that the system holds exclusively, keyboards and mice, allow that).
HANDLE OpenPath(const std::wstring& path, DWORD access, DWORD flags) {
    const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

std::string HidText(HANDLE device, BOOLEAN(__stdcall* query)(HANDLE, PVOID, ULONG)) {
    wchar_t text[HidTextCapacity + 1] = {};
    if (!query(device, text, sizeof text - sizeof(wchar_t)))
        return {};
    return Win32Text::toUtf8(text);
}

struct PresentDevice {
    std::wstring path;
    HidDeviceInfo info;
};

// The HID devices present now, in SetupAPI's order, with what hid.dll tells
// of each. A device that cannot even be queried is left out.
std::vector<PresentDevice> PresentDevices() {
    std::vector<PresentDevice> devices;
    GUID hidClass{};
    HidD_GetHidGuid(&hidClass);
    const HDEVINFO set = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return devices;
    SP_DEVICE_INTERFACE_DATA interface{};
    interface.cbSize = sizeof interface;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &interface); ++index) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &interface, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<std::uint8_t> storage(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &interface, detail, size, nullptr, nullptr))
            continue;
        PresentDevice device;
        device.path = detail->DevicePath;
        const HANDLE handle = OpenPath(device.path, 0, 0);
        if (!handle)
            continue;
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (HidD_GetAttributes(handle, &attributes)) {
            device.info.vendorId = attributes.VendorID;
            device.info.productId = attributes.ProductID;
            device.info.versionNumber = attributes.VersionNumber;
            device.info.serialNumber = HidText(handle, HidD_GetSerialNumberString);
            device.info.productName = HidText(handle, HidD_GetProductString);
            device.info.vendorName = HidText(handle, HidD_GetManufacturerString);
            devices.push_back(std::move(device));
        }
        CloseHandle(handle);
    }
    SetupDiDestroyDeviceInfoList(set);
    return devices;
}

class Win32HidController : public HidController {
public:
    ~Win32HidController() override { Release(); }

    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> devices;
        for (PresentDevice& device : PresentDevices())
            devices.push_back(std::move(device.info));
        return devices;
    }

    bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) override {
        Release();
        for (const PresentDevice& device : PresentDevices()) {
            const HidDeviceInfo& info = device.info;
            if (info.vendorId != vendorId || info.productId != productId || info.versionNumber != versionNumber)
                continue;
            return OpenDevice(device);
        }
        return false;
    }

    std::optional<HidDeviceInfo> OpenedDevice() const override {
        if (!handle_)
            return std::nullopt;
        return opened_;
    }

    std::size_t OutputReportLength() const override { return handle_ ? outputLength_ : 0; }

    bool WriteOutputReport(std::span<const std::uint8_t> report) override {
        if (!handle_ || report.empty() || outputLength_ == 0)
            return false;
        // The system takes exactly one whole report.
        std::vector<std::uint8_t> whole(outputLength_, 0);
        std::copy_n(report.begin(), std::min(report.size(), whole.size()), whole.begin());
        OVERLAPPED overlapped{};
        overlapped.hEvent = writeEvent_;
        ResetEvent(writeEvent_);
        if (!WriteFile(handle_, whole.data(), static_cast<DWORD>(whole.size()), nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        if (WaitForSingleObject(writeEvent_, WriteTimeoutMs) != WAIT_OBJECT_0) {
            CancelIo(handle_);
            DWORD ignored = 0;
            GetOverlappedResult(handle_, &overlapped, &ignored, TRUE);
            return false;
        }
        DWORD written = 0;
        return GetOverlappedResult(handle_, &overlapped, &written, FALSE) && written == whole.size();
    }

    std::optional<std::vector<std::uint8_t>> ReadInputReport(std::chrono::milliseconds timeout) override {
        if (!handle_ || inputLength_ == 0)
            return std::nullopt;
        // One read stays pending across calls: a report that arrives after a
        // time-out is kept for the next call, not lost to a cancelled read.
        if (!readPending_) {
            std::fill(input_.begin(), input_.end(), 0);
            readOverlapped_ = {};
            readOverlapped_.hEvent = readEvent_;
            ResetEvent(readEvent_);
            if (!ReadFile(handle_, input_.data(), static_cast<DWORD>(input_.size()), nullptr, &readOverlapped_) &&
                GetLastError() != ERROR_IO_PENDING)
                return std::nullopt;
            readPending_ = true;
        }
        const DWORD wait = static_cast<DWORD>(std::clamp<long long>(timeout.count(), 0, INFINITE - 1));
        if (WaitForSingleObject(readEvent_, wait) != WAIT_OBJECT_0)
            return std::nullopt;
        readPending_ = false;
        DWORD received = 0;
        if (!GetOverlappedResult(handle_, &readOverlapped_, &received, FALSE) || received == 0)
            return std::nullopt;
        // Report ID 0 (a device without numbered reports) is not data.
        const std::size_t skip = input_[0] == 0 ? 1 : 0;
        return std::vector<std::uint8_t>(input_.begin() + static_cast<std::ptrdiff_t>(skip),
                                         input_.begin() + static_cast<std::ptrdiff_t>(received));
    }

    void Release() override {
        if (handle_) {
            if (readPending_) {
                CancelIo(handle_);
                DWORD ignored = 0;
                GetOverlappedResult(handle_, &readOverlapped_, &ignored, TRUE);
                readPending_ = false;
            }
            CloseHandle(handle_);
        }
        handle_ = nullptr;
        for (HANDLE* event : {&readEvent_, &writeEvent_}) {
            if (*event)
                CloseHandle(*event);
            *event = nullptr;
        }
    }

private:
    bool OpenDevice(const PresentDevice& device) {
        const HANDLE handle = OpenPath(device.path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
        if (!handle)
            return false;
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        HIDP_CAPS capabilities{};
        const bool known = HidD_GetPreparsedData(handle, &preparsed) &&
                           HidP_GetCaps(preparsed, &capabilities) == HIDP_STATUS_SUCCESS;
        if (preparsed)
            HidD_FreePreparsedData(preparsed);
        readEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        writeEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        handle_ = handle;
        if (!known || !readEvent_ || !writeEvent_) {
            Release();
            return false;
        }
        opened_ = device.info;
        outputLength_ = capabilities.OutputReportByteLength;
        inputLength_ = capabilities.InputReportByteLength;
        input_.assign(inputLength_, 0);
        return true;
    }

    HANDLE handle_ = nullptr;
    HANDLE readEvent_ = nullptr;
    HANDLE writeEvent_ = nullptr;
    HidDeviceInfo opened_;
    std::size_t outputLength_ = 0;
    std::size_t inputLength_ = 0;
    std::vector<std::uint8_t> input_;
    OVERLAPPED readOverlapped_{};
    bool readPending_ = false;
};

} // namespace

std::unique_ptr<HidController> MakeWin32HidController() {
    return std::make_unique<Win32HidController>();
}

std::unique_ptr<HidController> MakeSystemHidController() {
    return MakeWin32HidController();
}

} // namespace reflash
