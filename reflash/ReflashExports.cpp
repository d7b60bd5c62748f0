// The exported C functions of the firmware library. Each one checks that the
// objects it needs exist, and catches everything: no exception crosses into
// the host, which gets the function's neutral value instead.
#include "ReflashDll.h"

#include "BootloaderExchanges.h"
#include "ModelTable.h"
#include "ReflashLibraryState.h"
#include "ReflashVersion.h"
#include "SerialPortRecords.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace reflash;

namespace reflash {

// A function-local static, built on the first call and shared by every export for the life of the
// process.
ReflashLibraryState& LibraryState() {
    static ReflashLibraryState state;
    return state;
}

} // namespace reflash

namespace {

// A longer name is cut to 55 characters plus the terminating NUL.
constexpr std::size_t DeviceNameBufferSize = 56;
constexpr std::size_t StepTextBufferSize = 96;

// The neutral value is returned for any exception, and noexcept ensures nothing escapes even from
// the catch.
template <typename Result, typename Body> Result Guarded(Result neutral, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return neutral;
    }
}

template <typename Body> void GuardedVoid(Body body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

ReflashBool Bool(bool value) {
    return value ? 1 : 0;
}

ReflashLibraryState& State() {
    return LibraryState();
}

// Null before a successful ReflashOpen, after a failed one, and after ReflashTerminate.
TReflash* Session() {
    return State().session.get();
}

// Serial models get the serial driver and all others get the HID driver; either pointer is null
// when ReflashInit could not build it.
HardDrvInterface* WorkingDriverFor(std::uint16_t model) {
    ReflashLibraryState& state = State();
    if (IsSerialModel(model))
        return state.serial.get();
    return state.hid.get();
}

// Copies text into a library-owned buffer, cut to fit.
const char* Kept(char* buffer, std::size_t size, const std::string& text) {
    // The size must be at least 1. Example: size 56 and a 70-character text give 55 bytes and a
    // NUL. The buffers are static, so each call overwrites the text an earlier call returned.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return buffer;
}

// The count is capped at 255 because the result is a uint8_t. An empty list, or one whose first
// record has an empty name, gives 0 and writes nothing.
std::uint8_t CopySerialPorts(SerialPortEntry* entries, std::size_t capacity, std::uint8_t onlyOpenable) {
    ReflashLibraryState& state = State();
    if (!state.serial || !entries || capacity == 0)
        return 0;
    const std::vector<SerialPortRecord> ports =
        state.ports.List(onlyOpenable != 0, std::min<std::size_t>(capacity, 255));
    if (ports.empty() || ports.front().name.empty())
        return 0;
    for (std::size_t i = 0; i < ports.size(); ++i)
        WriteSerialPortEntry(ports[i], reinterpret_cast<std::uint8_t*>(&entries[i]));
    return static_cast<std::uint8_t>(ports.size());
}

std::uint8_t CopyDevices(DeviceListEntry* entries, std::size_t capacity) {
    ReflashLibraryState& state = State();
    if (!state.hid || !entries)
        return 0;
    const std::vector<HidDeviceInfo>& devices = state.hid->DeviceRecords();
    // The count is the smallest of the driver's devices, the caller's capacity and 255, so no more
    // entries are written than the host allowed.
    const std::size_t count = std::min({devices.size(), capacity, std::size_t{255}});
    for (std::size_t i = 0; i < count; ++i)
        WriteDeviceListEntry(devices[i], reinterpret_cast<std::uint8_t*>(&entries[i]));
    return static_cast<std::uint8_t>(count);
}

} // namespace

extern "C" {

// ---- set-up and teardown

ReflashBool REFLASH_CALL ReflashInit(void) {
    return Guarded<ReflashBool>(0, [] {
        ReflashLibraryState& state = State();
        // The scale is read again only when no session is open, because SetScale restarts the time
        // read at 0 and would upset the waits of a live session.
        if (!state.session)
            state.clock.SetScale(TimeScaleFromEnvironment());
        // A new Init forgets the host-named port, so the host must name it again afterwards.
        state.ports.ClearNamedPort();
        bool built = true;
        // Each driver is built in its own try block, so a failure of one still leaves the other
        // usable, while the result reports 0.
        try {
            std::unique_ptr<HidController> controller =
                state.hidControllerFactory ? state.hidControllerFactory() : MakeSystemHidController();
            // Assigning to the unique_ptr destroys any earlier driver, which is why the session is
            // rebound below.
            state.hid = std::make_unique<HardDrvHID>(std::move(controller), state.clock);
        } catch (...) {
            state.hid.reset();
            built = false;
        }
        try {
            state.serial = std::make_unique<HardDrvSerial>();
        } catch (...) {
            state.serial.reset();
            built = false;
        }
        // The session never keeps the released pair.
        if (state.session)
            state.session->BindDrivers(WorkingDriverFor(state.session->Model()), state.serial.get());
        return Bool(built);
    });
}

void REFLASH_CALL ReflashTerminate(void) {
    GuardedVoid([] {
        ReflashLibraryState& state = State();
        // The session goes first, since it holds raw pointers to the drivers that are released
        // next.
        state.session.reset();
        state.hid.reset();
        state.serial.reset();
        state.ports.ClearNamedPort();
    });
}

void REFLASH_CALL ReflashSetCommPort(uint8_t portNumber) {
    GuardedVoid([portNumber] {
        ReflashLibraryState& state = State();
        if (!state.serial)
            return;
        // Choosing a port by number drops the named port, so the listing returns to the system's
        // own entries.
        state.serial->SetPortNumber(portNumber);
        state.ports.ClearNamedPort();
    });
}

void REFLASH_CALL ReflashSetPortName(const char* portName, const char* friendlyName) {
    GuardedVoid([portName, friendlyName] {
        ReflashLibraryState& state = State();
        if (!state.serial)
            return;
        // A null name counts as empty, and an empty name clears the named port.
        const std::string name = portName ? portName : "";
        state.serial->SetPortName(name);
        if (name.empty())
            state.ports.ClearNamedPort();
        else
            state.ports.SetNamedPort(name, friendlyName ? friendlyName : "");
    });
}

void REFLASH_CALL ReflashSetMessagePump(ReflashMessagePump pump, void* user) {
    GuardedVoid([pump, user] {
        // The C callback and its user pointer are wrapped into the clock's pump; a null callback
        // clears the pump.
        if (pump)
            State().clock.SetPump([pump, user] { pump(user); });
        else
            State().clock.SetPump(nullptr);
    });
}

ReflashBool REFLASH_CALL ReflashOpen(const char* path, uint8_t /*reserved*/, uint16_t model) {
    return Guarded<ReflashBool>(0, [path, model] {
        ReflashLibraryState& state = State();
        // Opening needs the HID driver, so ReflashInit must have succeeded at least for HID.
        if (!state.hid)
            return ReflashBool{0};
        try {
            // The session is created once and reused by later opens. The lister points into the
            // state's PortListing, which lives as long as the process.
            if (!state.session)
                state.session = std::make_unique<TReflash>(state.clock, state.ports.Lister());
            state.session->Load(path ? path : "", model, WorkingDriverFor(model), state.serial.get());
        } catch (...) {
            state.session.reset();
            return ReflashBool{0};
        }
        // On any error the session is destroyed, so ReflashIsOpened reports 0 and ReflashGetError
        // then returns 0 rather than the load's code.
        if (state.session->ErrorCode() != 0) {
            state.session.reset();
            return ReflashBool{0};
        }
        return ReflashBool{1};
    });
}

ReflashBool REFLASH_CALL ReflashIsOpened(void) {
    return Bool(Session() != nullptr);
}

const char* REFLASH_CALL ReflashGetDllVersion(void) {
    static char buffer[32];
    // If building the version text throws, the fixed text is returned instead.
    return Guarded<const char*>("1.00", [] { return Kept(buffer, sizeof buffer, LibraryVersionText()); });
}

// ---- identification and look-up

uint16_t REFLASH_CALL ReflashGetKeldaIDFromName(const char* text) {
    return Guarded<uint16_t>(0, [text] {
        // The name look-ups answer only after ReflashInit has built the HID driver.
        if (!State().hid || !text)
            return std::uint16_t{0};
        return ModelFromName(text);
    });
}

uint16_t REFLASH_CALL ReflashGetKeldaIDFromBootID(uint16_t bootloaderId) {
    return Guarded<uint16_t>(
        0, [bootloaderId] { return State().hid ? ModelFromBootloader(bootloaderId) : std::uint16_t{0}; });
}

const char* REFLASH_CALL ReflashGetDeviceName(uint16_t model) {
    static char buffer[DeviceNameBufferSize];
    return Guarded<const char*>(nullptr, [model]() -> const char* {
        const char* name = ModelName(model);
        // The row alone is not enough: a name is returned only while a session is open.
        if (!Session() || !name)
            return nullptr;
        return Kept(buffer, sizeof buffer, name);
    });
}

uint16_t REFLASH_CALL ReflashGetBootloaderID(uint16_t model) {
    return Guarded<uint16_t>(0, [model] {
        TReflash* session = Session();
        if (!State().serial || !session)
            return std::uint16_t{0};
        // A nonzero model asks for that model's expected bootloader under the loaded file's
        // firmware version; model 0 asks for the bootloader the device reported.
        if (model != 0)
            return ExpectedBootloader(model, session->FirmwareVersion());
        return session->ReportedBootloader();
    });
}

uint16_t REFLASH_CALL ReflashGetBootloaderIDFromFirmwareFile(void) {
    return Guarded<uint16_t>(0, [] {
        TReflash* session = Session();
        return session ? session->FileBootloader() : std::uint16_t{0};
    });
}

uint16_t REFLASH_CALL ReflashGetFirmwareVersion(void) {
    return Guarded<uint16_t>(0, [] {
        TReflash* session = Session();
        return session ? session->FirmwareVersion() : std::uint16_t{0};
    });
}

ReflashBool REFLASH_CALL ReflashIsValidFirmwareFile(uint16_t model) {
    return Guarded<ReflashBool>(0, [model] {
        ReflashLibraryState& state = State();
        TReflash* session = state.session.get();
        if (!session || (!state.serial && !state.hid))
            return ReflashBool{0};
        const std::uint16_t file = session->FileBootloader();
        // With a serial driver and any model other than 100, a nonzero reported bootloader
        // decides. Example: device 21 with file 3 gives 1. A device report of 0 falls through to
        // the expected-bootloader rule below.
        if (state.serial && model != 100) {
            const std::uint16_t device = session->ReportedBootloader();
            if (device != 0) {
                // Bootloaders 3 and 21 take each other's files.
                const bool pair = (device == 3 && file == 21) || (device == 21 && file == 3);
                return Bool(device == file || pair);
            }
        }
        const std::uint16_t expected = ExpectedBootloader(model, session->FirmwareVersion());
        // An unknown model gives an expected value of 0 and therefore 0 here, even if the file's
        // identifier is also 0.
        return Bool(expected != 0 && expected == file);
    });
}

uint32_t REFLASH_CALL ReflashGetSerialNumber(void) {
    return Guarded<uint32_t>(0, [] {
        ReflashLibraryState& state = State();
        if (!state.serial || !state.session)
            return std::uint32_t{0};
        // A failed read is reported as serial number 0.
        return ReadSerialNumber(*state.serial, state.clock, state.session->FrameAddress()).value_or(0);
    });
}

void REFLASH_CALL ReflashSetSerialNumber(uint32_t serialNumber) {
    GuardedVoid([serialNumber] {
        ReflashLibraryState& state = State();
        if (!state.serial || !state.session)
            return;
        HardDrvSerial* serial = state.session->SerialDriver();
        // Without a usable port, nothing is written; only the working driver's changeWait is
        // cleared.
        if (!serial || !serial->HasPort()) {
            if (HardDrvInterface* working = state.session->WorkingDriver())
                working->changeWait = false;
            return;
        }
        if (!serial->Open())
            return;
        // The port is opened and closed around this single write, and the write's result is not
        // returned to the host.
        WriteSerialNumber(*serial, state.session->FrameAddress(), serialNumber);
        serial->Close();
    });
}

uint8_t REFLASH_CALL ReflashGetSerialPortList(SerialPortEntry* entries, uint8_t onlyOpenable) {
    return Guarded<uint8_t>(0, [entries, onlyOpenable] {
        // The host's array must hold REFLASH_SERIAL_PORT_LIST_MAX entries.
        return CopySerialPorts(entries, REFLASH_SERIAL_PORT_LIST_MAX, onlyOpenable);
    });
}

uint8_t REFLASH_CALL ReflashGetSerialPortListBounded(SerialPortEntry* entries, uint32_t capacity,
                                                     uint8_t onlyOpenable) {
    // The capacity comes from the host and is capped at 255 inside CopySerialPorts.
    return Guarded<uint8_t>(
        0, [entries, capacity, onlyOpenable] { return CopySerialPorts(entries, capacity, onlyOpenable); });
}

uint8_t REFLASH_CALL ReflashGetDeviceList(DeviceListEntry* entries) {
    return Guarded<uint8_t>(0, [entries] { return CopyDevices(entries, REFLASH_DEVICE_LIST_MAX); });
}

uint8_t REFLASH_CALL ReflashGetDeviceListBounded(DeviceListEntry* entries, uint32_t capacity) {
    return Guarded<uint8_t>(0, [entries, capacity] { return CopyDevices(entries, capacity); });
}

ReflashBool REFLASH_CALL ReflashSelectDevice(uint16_t vendorId, uint16_t productId, uint16_t versionNumber) {
    return Guarded<ReflashBool>(0, [=] {
        HardDrvHID* hid = State().hid.get();
        if (!hid)
            return ReflashBool{0};
        // Returns 1 whenever the HID driver exists; the outcome of the selection itself is not
        // reported.
        hid->SelectDevice(vendorId, productId, versionNumber);
        return ReflashBool{1};
    });
}

ReflashBool REFLASH_CALL ReflashWaitDeviceListChange(void) {
    return Guarded<ReflashBool>(0, [] {
        ReflashLibraryState& state = State();
        if (!state.hid)
            return ReflashBool{0};
        // With a session open, the wait is allowed only when the session's working driver is in
        // HID mode.
        if (state.session) {
            HardDrvInterface* working = state.session->WorkingDriver();
            if (!working || !working->hidMode)
                return ReflashBool{0};
        }
        // changeWait is set before waiting; ReflashSetSerialNumber can clear it on the working
        // driver.
        state.hid->changeWait = true;
        return Bool(state.hid->WaitDeviceListChange());
    });
}

ReflashBool REFLASH_CALL ReflashWrite(const void* data, int32_t length) {
    return Guarded<ReflashBool>(0, [data, length] {
        HardDrvHID* hid = State().hid.get();
        // A negative length is rejected, and a length of 0 with null data is accepted.
        if (!hid || length < 0 || (length > 0 && !data))
            return ReflashBool{0};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return Bool(hid->Write(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length))));
    });
}

ReflashBool REFLASH_CALL ReflashRead(void* buffer, int32_t capacity, int32_t* received) {
    return Guarded<ReflashBool>(0, [buffer, capacity, received] {
        // The count is zeroed first, so it is defined after every failure as well.
        if (received)
            *received = 0;
        HardDrvHID* hid = State().hid.get();
        if (!hid || !buffer || capacity < 0)
            return ReflashBool{0};
        std::size_t count = 0;
        const bool read = hid->Read(
            std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(capacity)),
            0, count);
        if (read && received)
            *received = static_cast<int32_t>(count);
        return Bool(read);
    });
}

// ---- update steps

ReflashBool REFLASH_CALL ReflashEnterBootloaderMode(int32_t firstValue, int32_t secondValue) {
    return Guarded<ReflashBool>(0, [=] {
        TReflash* session = Session();
        // Entering bootloader mode also needs the serial driver.
        if (!session || !State().serial)
            return ReflashBool{0};
        return Bool(session->EnterBootloaderMode(firstValue, secondValue));
    });
}

ReflashBool REFLASH_CALL ReflashInitBootloaderMode(void) {
    // Each step returns 0 without a session; the && keeps the session from being called when it is
    // null.
    return Guarded<ReflashBool>(0, [] { return Bool(Session() && Session()->InitBootloaderMode()); });
}

ReflashBool REFLASH_CALL ReflashEraseMemory(void) {
    return Guarded<ReflashBool>(0, [] { return Bool(Session() && Session()->EraseMemory()); });
}

ReflashBool REFLASH_CALL ReflashWriteMemory(void) {
    return Guarded<ReflashBool>(0, [] { return Bool(Session() && Session()->WriteMemory()); });
}

ReflashBool REFLASH_CALL ReflashWriteProgramSize(int32_t /*ignored*/) {
    // The argument is ignored; the session takes the program size from the loaded file.
    return Guarded<ReflashBool>(0, [] { return Bool(Session() && Session()->WriteProgramSize()); });
}

ReflashBool REFLASH_CALL ReflashEnterAppMode(int32_t /*ignored1*/, int32_t /*ignored2*/) {
    return Guarded<ReflashBool>(0, [] { return Bool(Session() && Session()->EnterAppMode()); });
}

ReflashBool REFLASH_CALL ReflashVerifyFirmwareUpdate(void) {
    return Guarded<ReflashBool>(0, [] { return Bool(Session() && Session()->VerifyFirmwareUpdate()); });
}

// ---- progress

uint8_t REFLASH_CALL ReflashGetError(void) {
    // Without a session, the progress exports return 0, null or 0.0.
    return Guarded<uint8_t>(0, [] { return Session() ? Session()->ErrorCode() : std::uint8_t{0}; });
}

uint8_t REFLASH_CALL ReflashGetUpdateStepIndex(void) {
    return Guarded<uint8_t>(0, [] { return Session() ? Session()->StepIndex() : std::uint8_t{0}; });
}

const char* REFLASH_CALL ReflashGetUpdateStepDescription(void) {
    static char buffer[StepTextBufferSize];
    return Guarded<const char*>(nullptr, []() -> const char* {
        TReflash* session = Session();
        if (!session)
            return nullptr;
        const std::optional<std::string> text = session->StepDescription();
        // A session without a current step text gives null; otherwise the static buffer is
        // overwritten on each call.
        return text ? Kept(buffer, sizeof buffer, *text) : nullptr;
    });
}

int32_t REFLASH_CALL ReflashGetWriteProgress(void) {
    return Guarded<int32_t>(0, [] { return Session() ? Session()->WriteProgress() : std::int32_t{0}; });
}

double REFLASH_CALL ReflashGetTimeLeft(void) {
    return Guarded<double>(0.0, [] { return Session() ? Session()->TimeLeft() : 0.0; });
}

void REFLASH_CALL ReflashShow(ProgressCallback callback, void* user) {
    GuardedVoid([callback, user] {
        // The callback and user pointer are handed to the session unchanged; without a session the
        // call does nothing.
        if (TReflash* session = Session())
            session->Show(callback, user);
    });
}

void REFLASH_CALL ReflashHide(void) {
    GuardedVoid([] {
        if (TReflash* session = Session())
            session->Hide();
    });
}

} // extern "C"
