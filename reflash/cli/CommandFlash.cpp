// reflash-cli flash FILE --model NAME|ID --port DEV [--port-description TEXT]
//
// Runs the update step by step through the library's C interface, shows the
// library's progress (percent, step text, time left) as it comes from the
// progress callback, and tells which step failed and why.
#include "CommandFlash.h"

#include "FirmwareFile.h"
#include "ModelTable.h"
#include "ReflashDll.h"
#include "Terminal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs one whole firmware update from the command line. It parses the arguments and initialises
// the library, then resolves the model and the serial port, loads and checks the file, and runs
// the update steps in the library's required order, stopping at the first one that returns 0. A
// ProgressLine is handed to the library's progress thread through OnProgress while the host thread
// also reads the step text through it, so its mutex serialises both threads. Every failure goes
// through Fail, which tears the library down; the exit code is 0 on success, 1 on failure and 2 on
// bad usage.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int BarWidth = 30;
// The USB identity of the instruments' bootloader, passed to ReflashSelectDevice before the
// bootloader is prepared.
constexpr std::uint16_t BootloaderVendor = 0x2044;
constexpr std::uint16_t BootloaderProduct = 0x0810;

int Usage() {
    std::fputs("usage: reflash-cli flash FILE --model NAME|ID --port DEV [--port-description TEXT]\n",
               stderr);
    return ExitUsage;
}

// Maps ReflashGetError codes to text; any code not listed here, including REFLASH_ERROR_NONE,
// reads "unknown error".
const char* ErrorMeaning(unsigned code) {
    switch (code) {
    case REFLASH_ERROR_FILE:
        return "the firmware file cannot be read, or its length or checksum is wrong";
    case REFLASH_ERROR_HEX_LINE:
        return "a line of the hex file is malformed";
    case REFLASH_ERROR_HEX_LINE_LIST:
        return "the hex file's lines could not be kept";
    case REFLASH_ERROR_HEX_HEADER:
        return "the hex file has no header record";
    case REFLASH_ERROR_HEX_MODEL:
        return "the hex file is for another model";
    case REFLASH_ERROR_HEX_VENDOR:
    case REFLASH_ERROR_HEX_PRODUCT:
        return "the hex file's header does not name the instruments' bootloader";
    case REFLASH_ERROR_BOOTLOADER:
        return "the file is for another bootloader than the model's";
    case REFLASH_ERROR_PORT_OPEN:
        return "the serial port cannot be opened, or the instrument is on no port";
    case REFLASH_ERROR_NO_PORT:
        return "no serial port belongs to the instrument (its friendly name names no such model)";
    case REFLASH_ERROR_SEVERAL_PORTS:
        return "more than one serial port belongs to the instrument";
    default:
        return "unknown error";
    }
}

// A model given by its number, else by a text that names it.
std::uint16_t ModelOfArgument(const std::string& text) {
    // Up to five digits are read as a number, so std::stoul cannot overflow: "100" gives 100,
    // while "70000" exceeds 0xFFFF and gives 0, which Flash rejects. Any other text goes to the
    // library's name look-up, which needs the HID driver, so this must run after ReflashInit.
    if (!text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos) {
        const unsigned long number = std::stoul(text);
        return number <= 0xFFFF ? static_cast<std::uint16_t>(number) : 0;
    }
    return ReflashGetKeldaIDFromName(text.c_str());
}

// What the progress line shows; written by the progress thread.
class ProgressLine {
public:
    explicit ProgressLine(bool terminal) : terminal_(terminal) {}

    // The time left is a fraction of a day: 0.01 × 86400 = 864 s, shown as 00:14:24. At 50 percent
    // the bar has 15 '#' and 15 '-'. On a terminal, '\r' redraws the same line and "\x1b[K" clears
    // what is left of the old text; otherwise a new line is printed only when the step text
    // changes.
    void Show(std::uint8_t percent, std::uint8_t step, double timeLeft) {
        std::lock_guard lock(mutex_);
        const char* description = ReflashGetUpdateStepDescription();
        // The description is null until the file's image or header has been read, so the step
        // index stands in for it.
        const std::string text = description ? description : "step " + std::to_string(step);
        const long seconds = std::lround(timeLeft * 86400.0);
        if (terminal_) {
            const int filled = percent * BarWidth / 100;
            std::fprintf(stderr, "\r[%s%s] %3u%%  %s  %02ld:%02ld:%02ld left\x1b[K",
                         std::string(static_cast<std::size_t>(filled), '#').c_str(),
                         std::string(static_cast<std::size_t>(BarWidth - filled), '-').c_str(), percent,
                         text.c_str(), seconds / 3600, seconds / 60 % 60, seconds % 60);
            // Records that a line without a newline is on stderr, so Break knows to end it.
            shown_ = true;
        } else if (text != lastText_) {
            std::fprintf(stderr, "%3u%%  %s\n", percent, text.c_str());
        }
        lastText_ = text;
        std::fflush(stderr);
    }

    // The step's text, read apart from the progress thread (both use the
    // library's one text buffer).
    std::string Description() {
        std::lock_guard lock(mutex_);
        // Holding the mutex keeps this read from overlapping Show's read of the same library
        // buffer.
        const char* text = ReflashGetUpdateStepDescription();
        return text ? text : "";
    }

    // Ends the progress line before other output.
    void Break() {
        std::lock_guard lock(mutex_);
        // Only a drawn terminal bar lacks its newline; lines written when stderr is not a terminal
        // already end in one.
        if (shown_)
            std::fputc('\n', stderr);
        shown_ = false;
    }

private:
    bool terminal_;
    std::mutex mutex_;
    bool shown_ = false;
    std::string lastText_;
};

// The user value is the ProgressLine given to ReflashShow. Both Fail and the success path call
// ReflashHide before that object goes out of scope.
void REFLASH_CALL OnProgress(void* user, std::uint8_t percent, std::uint8_t step, double timeLeft) {
    static_cast<ProgressLine*>(user)->Show(percent, step, timeLeft);
}

// The library's own calls and the wrappers below share its calling
// convention (__stdcall on 32-bit Windows), so one table holds both.
struct Step {
    const char* name;
    // A null run marks the one step that needs two calls (select the device, then prepare the
    // bootloader), which the loop handles inline.
    ReflashBool(REFLASH_CALL* run)();
};

// These wrappers supply the fixed arguments, so the steps fit the table's no-argument signature.
ReflashBool REFLASH_CALL EnterBootloader() {
    return ReflashEnterBootloaderMode(0, 0);
}
ReflashBool REFLASH_CALL WriteProgramSize() {
    return ReflashWriteProgramSize(0);
}
ReflashBool REFLASH_CALL EnterApplication() {
    return ReflashEnterAppMode(0, 0);
}

// The port as the host names it: a bare number is a COM port number; a name
// the system does not list (a pseudo-terminal) is described by the model's
// name unless a description was given, so that the port checks find it.
void ChoosePort(const std::string& port, const std::string& description, bool descriptionGiven,
                std::uint16_t model) {
    // A bare number of up to three digits is a COM port number, so "7" selects COM 7.
    if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos && port.size() <= 3) {
        ReflashSetCommPort(static_cast<std::uint8_t>(std::stoul(port)));
        return;
    }
    // An explicit description becomes the friendly name that the library's port checks search for
    // the model name.
    if (descriptionGiven) {
        ReflashSetPortName(port.c_str(), description.c_str());
        return;
    }
    // 255 entries is the most the bounded list call can write. A port the system lists keeps the
    // system's own description (null friendly name).
    std::vector<SerialPortEntry> ports(255);
    const unsigned count = ReflashGetSerialPortListBounded(ports.data(), 255, 0);
    for (unsigned i = 0; i < count; ++i)
        if (port == ports[i].portName) {
            ReflashSetPortName(port.c_str(), nullptr);
            return;
        }
    // An unlisted port, such as a pseudo-terminal, is given the model's name as its friendly name,
    // so the port checks that look for that name find it.
    const char* name = reflash::ModelName(model);
    ReflashSetPortName(port.c_str(), name ? name : "");
}

// The progress thread is paused first, so Show cannot draw over the message; ReflashTerminate then
// destroys the session and both drivers.
int Fail(ProgressLine& line, const std::string& what) {
    ReflashHide();
    line.Break();
    std::fprintf(stderr, "reflash-cli: %s\n", what.c_str());
    ReflashTerminate();
    return ExitFailed;
}

} // namespace

int Flash(int argc, char** argv) {
    std::string path, modelText, port, description;
    bool modelGiven = false, portGiven = false, descriptionGiven = false;
    // argv[1] is the command itself. An option missing its value, a second path or any unknown
    // argument leads to usage.
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--model" && i + 1 < argc) {
            modelText = argv[++i];
            modelGiven = true;
        } else if (argument == "--port" && i + 1 < argc) {
            port = argv[++i];
            portGiven = true;
        } else if (argument == "--port-description" && i + 1 < argc) {
            description = argv[++i];
            descriptionGiven = true;
        } else if (path.empty() && !argument.starts_with("-")) {
            path = argument;
        } else {
            return Usage();
        }
    }
    if (path.empty() || !modelGiven || !portGiven)
        return Usage();

    // The bar is drawn only when stderr is a terminal; otherwise each step text is printed once
    // per line.
    ProgressLine line(Terminal::isTerminal(Terminal::Stream::Error));
    if (!ReflashInit())
        return Fail(line, "the firmware library could not be initialised");
    const std::uint16_t model = ModelOfArgument(modelText);
    // The model must also be in the local model table, which supplies the name used for ports and
    // messages.
    if (model == 0 || !reflash::ModelName(model))
        return Fail(line, "unknown model: " + modelText);
    ChoosePort(port, description, descriptionGiven, model);

    // The reserved argument is ignored by the library. A load that returns 1 but leaves a non-zero
    // error also counts as refused.
    if (!ReflashOpen(path.c_str(), 100, model) || ReflashGetError() != 0) {
        // The failed session is gone with its error code: load again to tell why.
        const unsigned error = reflash::LoadFirmwareFile(path, model).error;
        return Fail(line, "the firmware file was refused: error " + std::to_string(error) + " (" +
                              ErrorMeaning(error) + ")");
    }
    const unsigned file = ReflashGetBootloaderIDFromFirmwareFile();
    std::printf("model %u (%s), firmware %u, bootloader %u\n", model, reflash::ModelName(model),
                ReflashGetFirmwareVersion(), file);
    // The check may ask the instrument for its bootloader over the serial port, so it can fail
    // even when the file loaded.
    if (!ReflashIsValidFirmwareFile(model))
        return Fail(line, "the firmware file does not suit the instrument: the file is for bootloader " +
                              std::to_string(file) + ", the model expects " +
                              std::to_string(ReflashGetBootloaderID(model)));

    // The progress thread starts only after the checks, so earlier failures print no bar.
    ReflashShow(OnProgress, &line);
    const Step steps[] = {
        {"enter the bootloader", EnterBootloader},          {"prepare the bootloader", nullptr},
        {"erase the memory", ReflashEraseMemory},           {"write the firmware", ReflashWriteMemory},
        {"write the program size", WriteProgramSize},       {"enter the application", EnterApplication},
        {"verify the update", ReflashVerifyFirmwareUpdate},
    };
    for (const Step& step : steps) {
        bool done;
        if (step.run) {
            done = step.run() != 0;
        } else {
            ReflashSelectDevice(BootloaderVendor, BootloaderProduct, ReflashGetBootloaderID(model));
            done = ReflashInitBootloaderMode() != 0;
        }
        if (done)
            continue;
        // The text is read before Fail, while it still describes the failing step.
        const std::string text = line.Description();
        std::string why = "failed to " + std::string(step.name) + " (step " +
                          std::to_string(ReflashGetUpdateStepIndex()) + (text.empty() ? "" : ", " + text) +
                          ")";
        // A failed verify with no error code means the instrument reports another firmware
        // version. The strcmp ties this case to the table's exact step name.
        if (const unsigned error = ReflashGetError())
            why += ": error " + std::to_string(error) + " (" + ErrorMeaning(error) + ")";
        else if (std::strcmp(step.name, "verify the update") == 0)
            why += ": the instrument does not report the file's firmware version";
        return Fail(line, why);
    }
    // This is the same teardown as Fail. The firmware version is printed before ReflashTerminate
    // because the version is read from the session.
    ReflashHide();
    line.Break();
    std::printf("firmware %u written and verified\n", ReflashGetFirmwareVersion());
    ReflashTerminate();
    return 0;
}
