// Pieces shared by the device description readers of the current format and
// of versions 5 and 1. Not part of the model's public interface.
#pragma once

#include "DeviceModel.h"
#include "XmlValueAccess.h"

// How the current-format reader differs for version 5 files.
enum class ParityWords {
    Current, // "2", "par", "even" give 2; "1", "impar", "odd" give 1; words case-sensitive
    Older,   // "par", "even" give 2; "mpar", "odd" give 1; any letter case; no digits
};

struct CurrentFormatDialect {
    bool readsSpecialFontName = true;
    bool readsBeforeWriteRules = true;
    ParityWords parityWords = ParityWords::Current;
};

// The reader of the current format; version 5 reads through it as well.
Device readCurrentFormat(const DescriptionNode& root, const CurrentFormatDialect& dialect);

// "About": three child texts.
About readAbout(const DescriptionNode& about);

// "Communication". With `guardedEntries` (version 1), a failure inside the
// protocol parameters gives zeros and a failure in a command entry code 0.
Communication readCommunication(const DescriptionNode& communication, ParityWords parityWords,
                                bool guardedEntries);

qint32 parityCode(std::string_view word, ParityWords parityWords);

// The list of registers read so far in the current file (see findReadRegister).
void rememberReadRegister(const Ptr<Register>& reg);
void forgetReadRegisters();

// Empties the list of registers read so far on entry and on every way out,
// so base registers never cross files, not even after a failed file.
class ReadRegistersScope {
public:
    ReadRegistersScope() { forgetReadRegisters(); }
    ~ReadRegistersScope() { forgetReadRegisters(); }
    ReadRegistersScope(const ReadRegistersScope&) = delete;
    ReadRegistersScope& operator=(const ReadRegistersScope&) = delete;
};

// While one exists, extensions.ini is read once (at construction) and every
// extensionAddressFor call answers from that reading: a folder load reads
// the file once rather than once per description.
class ExtensionsIniSession {
public:
    ExtensionsIniSession();
    ~ExtensionsIniSession();
    ExtensionsIniSession(const ExtensionsIniSession&) = delete;
    ExtensionsIniSession& operator=(const ExtensionsIniSession&) = delete;
};

// A fallback value in place of a failure inside a guarded part (version 1).
template <class Read, class Fallback> auto guarded(Read&& read, Fallback&& fallback) -> decltype(read()) {
    try {
        return read();
    } catch (const DescriptionReadError&) {
        return fallback();
    }
}
