/*
 * ReflashDll: re-programs the firmware of a Kelda instrument through its
 * bootloader, over a serial port (Modbus-based bootloader) or USB HID.
 *
 * The library keeps one process-wide state: a pair of drivers (serial and
 * USB HID) created by ReflashInit, and at most one update session created by
 * ReflashOpen. Every function works on that state and returns its neutral
 * value (0, false or a null pointer, as told for each function) when the
 * object it needs does not exist. No C++ exception ever leaves a function:
 * a failure inside is reported by the neutral value.
 *
 * Threads: call every function from one host thread. The update steps block
 * that thread (for minutes) and call the message pump (ReflashSetMessagePump)
 * while they wait. The only other thread is the progress thread started by
 * ReflashShow, which calls the progress callback every 150 ms; the callback
 * must not call the update steps.
 *
 * Strings are 8-bit and zero-terminated, in the system's code page
 * (Windows-1252 on Windows, UTF-8 elsewhere). Arrays passed in belong to the
 * caller. Returned text pointers point into library-owned static buffers
 * that stay valid until the next call of the same function.
 *
 * Calling order of an update:
 *   1. ReflashInit
 *   2. ReflashGetKeldaIDFromName with the instrument's model name
 *   3. ReflashSetCommPort (or ReflashSetPortName)
 *   4. ReflashOpen with the firmware file, 100 and the model identifier;
 *      then ReflashGetError (non-zero: stop)
 *   5. ReflashIsValidFirmwareFile (false: stop)
 *   6. ReflashEnterBootloaderMode
 *   7. ReflashSelectDevice(0x2044, 0x0810, ReflashGetBootloaderID(model))
 *   8. ReflashInitBootloaderMode, ReflashEraseMemory, ReflashWriteMemory,
 *      ReflashWriteProgramSize(0), ReflashEnterAppMode, and
 *      ReflashVerifyFirmwareUpdate, each only after the previous returned 1.
 * A step that returns 0 failed; the session stays usable.
 *
 * Environment: REFLASH_TIME_SCALE, when set to a number above 1 at
 * ReflashInit, runs every wait and time-out of the library that many times
 * faster (for tests and demonstrations against a simulated instrument). It
 * is read only then; unset, the library keeps its exact timings.
 */
#ifndef REFLASH_DLL_H
#define REFLASH_DLL_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(REFLASH_BUILDING_LIBRARY)
#define REFLASH_API __declspec(dllexport)
#else
#define REFLASH_API __declspec(dllimport)
#endif
#define REFLASH_CALL __stdcall
#else
#define REFLASH_API __attribute__((visibility("default")))
#define REFLASH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A bool result: 1 for success, 0 for failure. */
typedef uint8_t ReflashBool;

/* ---- error codes (ReflashGetError) */

#define REFLASH_ERROR_NONE 0
/* The firmware file could not be opened, read or parsed, declares a length
   of 0, fails its checksum, or loading failed otherwise. */
#define REFLASH_ERROR_FILE 1
/* A hex line is malformed: bad checksum, a data record of other than 16 or
   32 bytes, or a record type above 5. */
#define REFLASH_ERROR_HEX_LINE 2
/* The hex file's line list is missing. */
#define REFLASH_ERROR_HEX_LINE_LIST 4
/* Hex file: no header record, or its first byte is not "Z". */
#define REFLASH_ERROR_HEX_HEADER 7
/* Hex header: the model byte is not the low byte of the model identifier. */
#define REFLASH_ERROR_HEX_MODEL 8
/* Hex header: the first signature word is not 0x2044. */
#define REFLASH_ERROR_HEX_VENDOR 9
/* Hex header: the second signature word is not 0x0810. */
#define REFLASH_ERROR_HEX_PRODUCT 10
/* The file's bootloader identifier is not the one expected for the model
   and the file's firmware version. */
#define REFLASH_ERROR_BOOTLOADER 11
/* The serial port could not be opened, or a port scan found the device on
   no port. */
#define REFLASH_ERROR_PORT_OPEN 14
/* No serial port belongs to the device. */
#define REFLASH_ERROR_NO_PORT 15
/* More than one serial port belongs to the device. */
#define REFLASH_ERROR_SEVERAL_PORTS 16

/* ---- records filled by the library (packed, little-endian numbers) */

#define REFLASH_TEXT_FIELD 255

#pragma pack(push, 1)

/* One USB HID device, 1026 bytes. */
typedef struct DeviceListEntry {
    uint16_t vendorId;
    uint16_t productId;
    /* For a bootloader, its bootloader identifier. */
    uint16_t versionNumber;
    char serialNumber[REFLASH_TEXT_FIELD];
    char productName[REFLASH_TEXT_FIELD];
    char vendorName[REFLASH_TEXT_FIELD];
    /* The model whose bootloader identifier is versionNumber; empty when none. */
    char modelName[REFLASH_TEXT_FIELD];
} DeviceListEntry;

/* One serial port, 511 bytes. */
typedef struct SerialPortEntry {
    /* The first run of digits in the port name; 0 when none. */
    uint8_t portNumber;
    /* COM n on Windows; a device path such as /dev/ttyUSB0 elsewhere. */
    char portName[REFLASH_TEXT_FIELD];
    /* As the system lists the port (names the model of a USB instrument). */
    char friendlyName[REFLASH_TEXT_FIELD];
} SerialPortEntry;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DeviceListEntry) == 1026, "DeviceListEntry must be 1026 bytes");
static_assert(sizeof(SerialPortEntry) == 511, "SerialPortEntry must be 511 bytes");
#else
_Static_assert(sizeof(DeviceListEntry) == 1026, "DeviceListEntry must be 1026 bytes");
_Static_assert(sizeof(SerialPortEntry) == 511, "SerialPortEntry must be 511 bytes");
#endif

/* ReflashGetDeviceList writes at most this many entries: its array must
   hold at least this many. */
#define REFLASH_DEVICE_LIST_MAX 64
/* ReflashGetSerialPortList writes at most this many entries: its array must
   hold at least this many. */
#define REFLASH_SERIAL_PORT_LIST_MAX 32

/* Called by the progress thread every 150 ms with the user value given to
   ReflashShow, the write progress in percent (0 to 100), the step index (0
   to 6, as ReflashGetUpdateStepIndex) and the time left as a fraction of a
   day (as ReflashGetTimeLeft). */
typedef void(REFLASH_CALL* ProgressCallback)(void* user, uint8_t percent, uint8_t step, double timeLeft);

/* Runs the host's pending window messages; called on every turn of a wait. */
typedef void(REFLASH_CALL* ReflashMessagePump)(void* user);

/* ---- set-up and teardown */

/* Creates the USB HID driver and the serial driver, releasing an earlier
   pair (an open session switches to the new pair at once). 1 when both were
   built; 0 when either failed (that one is left out). */
REFLASH_API ReflashBool REFLASH_CALL ReflashInit(void);

/* Destroys the session (closing its serial port) and both drivers; the
   library is then in its initial state. */
REFLASH_API void REFLASH_CALL ReflashTerminate(void);

/* Sets the serial port by number (COM n; elsewhere the first listed port
   whose name holds the number n) and forgets a port set by name. Ignored
   without a serial driver. */
REFLASH_API void REFLASH_CALL ReflashSetCommPort(uint8_t portNumber);

/* Sets the serial port by name or path (/dev/ttyUSB0, a pseudo-terminal's
   /dev/pts/N; COM12 on Windows); its number becomes the first run of digits
   in the name. friendlyName: how the port is listed to the port checks and
   scans, which find the instrument's port by the model name in its friendly
   name. With a friendly name the port is listed first under that name (in
   place of the system's description, or added when the system does not list
   it, as for a pseudo-terminal); null or empty: as the system lists it.
   A null or empty name forgets the port. Ignored without a serial driver. */
REFLASH_API void REFLASH_CALL ReflashSetPortName(const char* portName, const char* friendlyName);

/* Sets the function the waits call to run the host's window messages; null
   for none (the initial state). */
REFLASH_API void REFLASH_CALL ReflashSetMessagePump(ReflashMessagePump pump, void* user);

/* Loads a firmware file for a model into the session, creating it or
   reloading the existing one. path: the file (".cbin" for the serial models
   99, 100, 512, 544, 577 and 768, Intel HEX with a header record for the
   others); reserved: ignored (pass 100); model: the model identifier.
   Needs the HID driver. 1 on success; 0 when loading failed, and the session
   is then destroyed (so ReflashGetError returns 0 afterwards). */
REFLASH_API ReflashBool REFLASH_CALL ReflashOpen(const char* path, uint8_t reserved, uint16_t model);

/* 1 while a session exists. */
REFLASH_API ReflashBool REFLASH_CALL ReflashIsOpened(void);

/* The library's version as "major.minor.patch" ("%u.%02u.%02u"); "1.00"
   when it cannot be read. Never null. */
REFLASH_API const char* REFLASH_CALL ReflashGetDllVersion(void);

/* ---- identification and look-up */

/* The model named in text (the first model of the table whose name occurs
   in it); 0 when none, for a null text, or without the HID driver. */
REFLASH_API uint16_t REFLASH_CALL ReflashGetKeldaIDFromName(const char* text);

/* The model of a bootloader identifier; 0 when none or without the HID
   driver. */
REFLASH_API uint16_t REFLASH_CALL ReflashGetKeldaIDFromBootID(uint16_t bootloaderId);

/* The model's name (a static buffer of 56 bytes); null without a session or
   for an unknown model. */
REFLASH_API const char* REFLASH_CALL ReflashGetDeviceName(uint16_t model);

/* For a non-zero model: the bootloader identifier expected for it and the
   loaded file's firmware version. For model 0: the identifier the instrument
   reports over the serial port. 0 on failure, without the serial driver or
   without a session. */
REFLASH_API uint16_t REFLASH_CALL ReflashGetBootloaderID(uint16_t model);

/* The bootloader identifier the loaded file declares; 0 without a session. */
REFLASH_API uint16_t REFLASH_CALL ReflashGetBootloaderIDFromFirmwareFile(void);

/* The firmware version the loaded file declares; 0 without a session. */
REFLASH_API uint16_t REFLASH_CALL ReflashGetFirmwareVersion(void);

/* Whether the loaded file suits the model: the bootloader the instrument
   reports over the serial port (not asked for model 100) must be the file's
   (3 and 21 are interchangeable); when the instrument does not answer, the
   bootloader expected for the model and the file's version must be the
   file's. 0 without a session or drivers. */
REFLASH_API ReflashBool REFLASH_CALL ReflashIsValidFirmwareFile(uint16_t model);

/* Opens the serial port, reads the instrument's serial number and closes
   the port; 0 on failure, without the serial driver or a session. */
REFLASH_API uint32_t REFLASH_CALL ReflashGetSerialNumber(void);

/* Opens the serial port, writes the instrument's serial number and closes
   the port. Without a port set it only clears the working driver's wait for
   a change of the HID device list. Needs the serial driver and a session. */
REFLASH_API void REFLASH_CALL ReflashSetSerialNumber(uint32_t serialNumber);

/* Lists the serial ports (Bluetooth ports left out) into entries, at most
   REFLASH_SERIAL_PORT_LIST_MAX of them; with onlyOpenable non-zero only the
   ports that can be opened now. Returns the count; 0 for a null array or
   without the serial driver. */
REFLASH_API uint8_t REFLASH_CALL ReflashGetSerialPortList(SerialPortEntry* entries, uint8_t onlyOpenable);

/* The same, writing at most capacity entries (and at most 255). */
REFLASH_API uint8_t REFLASH_CALL ReflashGetSerialPortListBounded(SerialPortEntry* entries, uint32_t capacity,
                                                                 uint8_t onlyOpenable);

/* Copies the present USB HID devices into entries, at most
   REFLASH_DEVICE_LIST_MAX of them. Returns the count; 0 for a null array or
   without the HID driver. */
REFLASH_API uint8_t REFLASH_CALL ReflashGetDeviceList(DeviceListEntry* entries);

/* The same, writing at most capacity entries (and at most 255). */
REFLASH_API uint8_t REFLASH_CALL ReflashGetDeviceListBounded(DeviceListEntry* entries, uint32_t capacity);

/* Chooses the USB HID device all HID traffic goes to (the bootloader is
   vendor 0x2044, product 0x0810, its bootloader identifier as version
   number). 1; 0 without the HID driver. */
REFLASH_API ReflashBool REFLASH_CALL ReflashSelectDevice(uint16_t vendorId, uint16_t productId,
                                                         uint16_t versionNumber);

/* Waits up to 10 s for the number of USB HID devices to change. 1 when it
   did; 0 when it did not, without the HID driver, or when the session's
   working driver does not speak the HID protocol. */
REFLASH_API ReflashBool REFLASH_CALL ReflashWaitDeviceListChange(void);

/* Sends one output report with length bytes of data to the selected HID
   device. 0 on failure, for a negative length or null data, or without the
   HID driver. */
REFLASH_API ReflashBool REFLASH_CALL ReflashWrite(const void* data, int32_t length);

/* Waits up to 5 s for the next input report of the selected HID device and
   copies it into buffer (capacity bytes); received (may be null) gets its
   length. 0 when none came, it does not fit, or without the HID driver. */
REFLASH_API ReflashBool REFLASH_CALL ReflashRead(void* buffer, int32_t capacity, int32_t* received);

/* ---- update steps: each returns 1 on success, 0 on failure or without a
   session */

/* Brings the instrument into its bootloader. firstValue, secondValue: sent
   by the preparation command of models 512, 544, 577 and 768 (unused for
   the others). Also needs the serial driver. */
REFLASH_API ReflashBool REFLASH_CALL ReflashEnterBootloaderMode(int32_t firstValue, int32_t secondValue);
/* Prepares the bootloader for the image. */
REFLASH_API ReflashBool REFLASH_CALL ReflashInitBootloaderMode(void);
/* Erases the application's memory. */
REFLASH_API ReflashBool REFLASH_CALL ReflashEraseMemory(void);
/* Sends the image. */
REFLASH_API ReflashBool REFLASH_CALL ReflashWriteMemory(void);
/* Completes the image (newer Modbus bootloaders); the value is ignored. */
REFLASH_API ReflashBool REFLASH_CALL ReflashWriteProgramSize(int32_t ignored);
/* Runs the new application and finds the instrument again; the values are
   ignored. */
REFLASH_API ReflashBool REFLASH_CALL ReflashEnterAppMode(int32_t ignored1, int32_t ignored2);
/* Checks that the instrument now runs the file's firmware version. */
REFLASH_API ReflashBool REFLASH_CALL ReflashVerifyFirmwareUpdate(void);

/* ---- progress (0 or null without a session) */

/* The session's error code (REFLASH_ERROR_...). */
REFLASH_API uint8_t REFLASH_CALL ReflashGetError(void);
/* The current step: 0 identifying, 1 entering the bootloader, 2 erasing, 3
   sending the firmware, 4 updating the memory, 5 testing the firmware, 6
   entering the application. */
REFLASH_API uint8_t REFLASH_CALL ReflashGetUpdateStepIndex(void);
/* The current step's text, followed by " n/3" during the n-th of three
   attempts; null before the file's image or header was read. */
REFLASH_API const char* REFLASH_CALL ReflashGetUpdateStepDescription(void);
/* Elapsed over expected time of the running step or wait, in percent
   (rounded, 0 to 100). */
REFLASH_API int32_t REFLASH_CALL ReflashGetWriteProgress(void);
/* Expected minus elapsed time as a fraction of a day (to be shown as a
   clock time); 0 once the elapsed time has passed the expected time. */
REFLASH_API double REFLASH_CALL ReflashGetTimeLeft(void);
/* Starts or resumes the progress thread, which calls callback (may be null)
   with user every 150 ms. Ignored without a session. */
REFLASH_API void REFLASH_CALL ReflashShow(ProgressCallback callback, void* user);
/* Pauses the progress thread. */
REFLASH_API void REFLASH_CALL ReflashHide(void);

#ifdef __cplusplus
}
#endif

#endif /* REFLASH_DLL_H */
