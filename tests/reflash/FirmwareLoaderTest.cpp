// The two firmware loaders on the fixture files (each named after its
// defect) and on generated files too large to keep: every error code they
// can set, what the file declares, and that a hostile file only ever ends
// in an error code.
#include "FirmwareFile.h"
#include "HexImage.h"
#include "ModbusImage.h"
#include "ReflashCrc.h"
#include "ReflashErrors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace reflash;

namespace {

// The fixture directory is fixed at build time through VANTREL_FIXTURES_DIR.
std::string Fixture(const std::string& name) {
    return std::string(VANTREL_FIXTURES_DIR "/firmware/") + name;
}

// One case: the file, the model number passed to the loader, the expected error code, and the two
// versions the file declares. The versions are checked even when the load fails.
struct LoadCase {
    const char* file;
    std::uint16_t model;
    std::uint8_t error;
    std::uint16_t bootloader; // as the file declares it
    std::uint16_t firmware;
};

// gtest prints a parameter through this overload, so a failing case is named by its file and model
// instead of raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.file << " for model " << c.model;
}

class FirmwareFileTest : public testing::TestWithParam<LoadCase> {};

TEST_P(FirmwareFileTest, LoadsWithTheErrorCodeOfItsDefect) {
    const LoadCase& c = GetParam();
    const FirmwareFile file = LoadFirmwareFile(Fixture(c.file), c.model);
    EXPECT_EQ(file.error, c.error);
    EXPECT_EQ(file.DeclaredBootloader(), c.bootloader);
    EXPECT_EQ(file.DeclaredFirmwareVersion(), c.firmware);
    // For a Modbus image, the byte buffer must be empty exactly when an error is set. For a hex
    // image, only the unreadable and malformed cases are checked for an empty line list.
    if (file.modbusImage) {
        // A failed load keeps nothing of the file.
        EXPECT_EQ(file.modbus.bytes.empty(), c.error != ErrorNone);
    } else if (c.error == ErrorHexLineMalformed || c.error == ErrorFileUnreadable) {
        EXPECT_TRUE(file.hex.lines.empty());
    }
}

// A header that is found but rejected still reports its declared versions:
// header_other_bootloader.hex declares bootloader 49 and fails with ErrorBootloaderMismatch. Cases
// rejected before any header is found expect 0 and 0. valid_header.hex loads for model 800 but
// fails on the model for model 2.
INSTANTIATE_TEST_SUITE_P(
    HexImages, FirmwareFileTest,
    testing::Values(LoadCase{"valid_header.hex", 800, ErrorNone, 48, 102},
                    LoadCase{"valid_32_byte_records.hex", 800, ErrorNone, 48, 102},
                    LoadCase{"valid_lf_line_ends.hex", 800, ErrorNone, 48, 102},
                    LoadCase{"valid_lines_after_end_record.hex", 800, ErrorNone, 48, 102},
                    LoadCase{"header_version_rule_model69.hex", 69, ErrorNone, 9, 201},
                    LoadCase{"no_such_file.hex", 800, ErrorFileUnreadable, 0, 0},
                    LoadCase{"empty.hex", 800, ErrorFileUnreadable, 0, 0},
                    LoadCase{"bad_checksum.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"bad_checksum_32_byte_record.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"data_record_20_bytes.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"zero_length_data_record.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"record_type_6.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"odd_digit_count.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"non_hex_digit.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"length_beyond_line.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"missing_colon.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"blank_line.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"extended_address_one_byte.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"binary_junk.hex", 800, ErrorHexLineMalformed, 0, 0},
                    LoadCase{"without_header.hex", 800, ErrorHexHeaderMissing, 0, 0},
                    LoadCase{"header_after_end_record.hex", 800, ErrorHexHeaderMissing, 0, 0},
                    LoadCase{"header_marker_not_z.hex", 800, ErrorHexHeaderMissing, 48, 102},
                    LoadCase{"header_other_model.hex", 800, ErrorHexHeaderModel, 48, 102},
                    LoadCase{"valid_header.hex", 2, ErrorHexHeaderModel, 48, 102},
                    LoadCase{"header_wrong_vendor.hex", 800, ErrorHexHeaderVendor, 48, 102},
                    LoadCase{"header_wrong_product.hex", 800, ErrorHexHeaderProduct, 48, 102},
                    LoadCase{"header_other_bootloader.hex", 800, ErrorBootloaderMismatch, 49, 102}));

// The model alone can decide the verdict: valid.cbin loads for 99 and is a bootloader mismatch for
// 100. For model 99, the .bin, .CBIN and .hex files are unreadable. bootloader_not_hex.cbin still
// reports firmware 121 but bootloader 0.
INSTANTIATE_TEST_SUITE_P(
    ModbusImages, FirmwareFileTest,
    testing::Values(LoadCase{"valid.cbin", 99, ErrorNone, 336, 121},
                    LoadCase{"valid_trailing_bytes.cbin", 99, ErrorNone, 336, 121},
                    LoadCase{"valid.cbin", 100, ErrorBootloaderMismatch, 336, 121},
                    LoadCase{"valid_wrong_extension.bin", 99, ErrorFileUnreadable, 0, 0},
                    LoadCase{"valid_upper_case_extension.CBIN", 99, ErrorFileUnreadable, 0, 0},
                    LoadCase{"valid_header.hex", 99, ErrorFileUnreadable, 0, 0},
                    LoadCase{"no_such_file.cbin", 99, ErrorFileUnreadable, 0, 0},
                    LoadCase{"empty.cbin", 99, ErrorFileUnreadable, 0, 0},
                    LoadCase{"shorter_than_header.cbin", 99, ErrorFileUnreadable, 0, 0},
                    LoadCase{"zero_payload_length.cbin", 99, ErrorFileUnreadable, 336, 121},
                    LoadCase{"payload_length_beyond_file.cbin", 99, ErrorFileUnreadable, 336, 121},
                    LoadCase{"lying_length_4_gib.cbin", 99, ErrorFileUnreadable, 336, 121},
                    LoadCase{"payload_byte_changed.cbin", 99, ErrorFileUnreadable, 336, 121},
                    LoadCase{"bootloader_not_hex.cbin", 99, ErrorFileUnreadable, 0, 121},
                    LoadCase{"other_bootloader.cbin", 99, ErrorBootloaderMismatch, 352, 121}));

// ---- hex lines

TEST(HexLine, ChecksumCoversEveryByteOfTheRecord) {
    // In the end record, length 0, address 0 and type 1 sum to 0x01, and the checksum 0xFF brings
    // the total to 0x100, which is 0 mod 256.
    const std::optional<HexRecord> end = ParseHexLine(":00000001FF");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->type, HexEndOfFile);
    EXPECT_TRUE(end->data.empty());

    // The bytes 04 00 10 00 01 02 03 04 sum to 0x1E, and 0x100 - 0x1E = 0xE2, so E2 is the
    // matching checksum.
    const std::optional<HexRecord> data = ParseHexLine(":0400100001020304E2");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->address, 0x0010);
    EXPECT_EQ(data->data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(ParseHexLine(":0400100001020304e2")) << "lower-case digits";

    // Here 0x01 + 0x00 leaves the sum at 1 rather than 0.
    EXPECT_FALSE(ParseHexLine(":0000000100")) << "end record with a wrong checksum";
    EXPECT_FALSE(ParseHexLine(":00000000FF")) << "a data record needs data";
    // The checksum is one too high.
    EXPECT_FALSE(ParseHexLine(":0400100001020304E3"));
    EXPECT_FALSE(ParseHexLine(":0400100001020304E2 ")) << "nothing may follow the checksum";
    EXPECT_FALSE(ParseHexLine(":04001000010203E2")) << "fewer data bytes than the length";
    // An empty line, a bare colon and a single digit are all too short to hold a record.
    EXPECT_FALSE(ParseHexLine(""));
    EXPECT_FALSE(ParseHexLine(":"));
    EXPECT_FALSE(ParseHexLine(":0"));
}

TEST(HexLine, ThirtyTwoByteRecordsAreCheckedWhole) {
    std::string line = ":20000000";
    // The sum starts with the length byte 0x20; the address and type bytes are zero and add
    // nothing.
    unsigned sum = 0x20;
    for (int i = 0; i < 32; ++i) {
        char digits[3];
        // Data byte i is i*7 masked to a byte; for example, i = 20 gives 140, which is 0x8C.
        std::snprintf(digits, sizeof digits, "%02X", i * 7 & 0xFF);
        line += digits;
        sum += i * 7 & 0xFF;
    }
    char checksum[3];
    // The outer % 256 turns a zero sum into 00 instead of 0x100.
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - sum % 256) % 256);
    const std::optional<HexRecord> record = ParseHexLine(line + checksum);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->data.size(), 32u);
    // A damaged byte past the first sixteen is caught too.
    std::string damaged = line + checksum;
    // Offset 9 is the first data digit (the colon plus eight digits), so 9 + 2*20 is the high
    // digit of data byte 20. For 0x8C, '8' becomes '0', giving 0x0C.
    damaged[9 + 2 * 20] = damaged[9 + 2 * 20] == '0' ? '1' : '0';
    EXPECT_FALSE(ParseHexLine(damaged));
}

TEST(HexLine, LinesSplitAtEveryKindOfLineEnd) {
    // \r\n counts as one line end, and an empty line between two ends is kept. A trailing line end
    // adds no empty line.
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    // A lone \n gives one empty line, and empty text gives none.
    EXPECT_EQ(SplitLines("\n"), (std::vector<std::string>{""}));
    EXPECT_TRUE(SplitLines("").empty());
}

// ---- hex images built in the test

std::string Record(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
    // Builds a record line as the length, the big-endian address, the type and the data, then the
    // two's-complement checksum that brings the byte sum to 0 mod 256. For a zero sum, 0x100 is
    // cast to 0x00.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                    static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(0x100 - sum % 256));
    std::string line = ":";
    for (const std::uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    return line + "\r\n";
}

// A 16-byte header: a 'Z' marker, the low byte of the model, four fixed bytes, then the bootloader
// and version, each low byte first, and six zero bytes. Changing the first fixed byte gives
// ErrorHexHeaderVendor.
std::vector<std::uint8_t> Header(std::uint16_t model, std::uint16_t bootloader, std::uint16_t version) {
    return {'Z',
            static_cast<std::uint8_t>(model),
            0x44,
            0x20,
            0x10,
            0x08,
            static_cast<std::uint8_t>(bootloader),
            static_cast<std::uint8_t>(bootloader >> 8),
            static_cast<std::uint8_t>(version),
            static_cast<std::uint8_t>(version >> 8),
            0,
            0,
            0,
            0,
            0,
            0};
}

TEST(HexImageLoad, HeaderAtTheTopOfTheAddressSpaceInA32ByteRecord) {
    std::vector<std::uint8_t> header = Header(800, 48, 102);
    header.resize(32, 0xEE); // the record reaches the very end of the 4 GiB space
    // Upper address 0xFFFF with offset 0xFFF0 puts the header at 0xFFFFFFF0. The second record
    // starts at 0xFFFFFFF8, so its 16 bytes run past the top of the space, yet the load ends in
    // ErrorNone. lines counts all four records, while dataRecords counts only the two type-0
    // records.
    const std::string text = Record(4, 0, {0xFF, 0xFF}) + Record(0, 0xFFF0, header) +
                             Record(0, 0xFFF8, std::vector<std::uint8_t>(16, 1)) + Record(1, 0, {});
    const HexImage image = LoadHexImageFromText(text, 800);
    EXPECT_EQ(image.error, ErrorNone);
    EXPECT_EQ(image.firmwareVersion, 102);
    EXPECT_EQ(image.dataRecords, 2u);
    EXPECT_EQ(image.lines.size(), 4u);
}

TEST(HexImageLoad, TheLastHeaderDecides) {
    const std::string good = Record(4, 0, {0xFF, 0xFF}) + Record(0, 0xFFF0, Header(800, 48, 102));
    const std::string bad = Record(4, 0, {0xFF, 0xFF}) + Record(0, 0xFFF0, Header(801, 48, 102));
    // Each header found replaces the one before it, so only the last one decides the verdict.
    EXPECT_EQ(LoadHexImageFromText(bad + good + Record(1, 0, {}), 800).error, ErrorNone);
    EXPECT_EQ(LoadHexImageFromText(good + bad + Record(1, 0, {}), 800).error, ErrorHexHeaderModel);
}

TEST(HexImageLoad, AHeaderBelowTheTopIsNoHeader) {
    // Upper address 0xFFFE puts the record at 0xFFFEFFF0, below the top, so it is not taken as a
    // header.
    const std::string text =
        Record(4, 0, {0xFF, 0xFE}) + Record(0, 0xFFF0, Header(800, 48, 102)) + Record(1, 0, {});
    const HexImage image = LoadHexImageFromText(text, 800);
    EXPECT_EQ(image.error, ErrorHexHeaderMissing);
    EXPECT_FALSE(image.headerFound);
}

TEST(HexImageLoad, TenMegabyteLineIsRefusedAsMalformed) {
    // A data record followed by 10 MiB of digits is refused as malformed.
    std::string text = Record(4, 0, {0, 0});
    text += ":10000000";
    text.append(10 * 1024 * 1024, 'A');
    text += "\r\n" + Record(1, 0, {});
    EXPECT_EQ(LoadHexImageFromText(text, 800).error, ErrorHexLineMalformed);

    std::string junk(10 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131 + 7) % 256 == '\n' ? ' ' : (i * 131 + 7) % 256);
    EXPECT_EQ(LoadHexImageFromText(junk, 800).error, ErrorHexLineMalformed);
}

TEST(HexImageLoad, SignatureChecksComeBeforeTheVersionIsTaken) {
    // version starts at 7 as a marker. A vendor failure leaves it untouched, while a bootloader
    // mismatch has already stored 102, so the version is taken after the signature checks and
    // before the bootloader check.
    std::uint16_t version = 7;
    std::vector<std::uint8_t> header = Header(800, 48, 102);
    header[2] = 0x45;
    EXPECT_EQ(ValidateHexHeader(std::span<const std::uint8_t, 16>(header.data(), 16), 800, version),
              ErrorHexHeaderVendor);
    EXPECT_EQ(version, 7);
    header = Header(800, 49, 102);
    EXPECT_EQ(ValidateHexHeader(std::span<const std::uint8_t, 16>(header.data(), 16), 800, version),
              ErrorBootloaderMismatch);
    EXPECT_EQ(version, 102);
}

// ---- Modbus images built in the test

std::vector<std::uint8_t> Cbin(std::uint32_t declaredLength, const std::vector<std::uint8_t>& payload,
                               const char* bootloader = "0150", std::uint16_t version = 121) {
    // The 12-byte header holds the big-endian declared length, the big-endian CRC of the first
    // declaredLength payload bytes (capped at the payload size), four bootloader characters and
    // the big-endian version. The whole payload follows, so a shorter declared length leaves
    // trailing bytes.
    const std::uint16_t crc =
        FrameCrc(std::span(payload).first(std::min<std::size_t>(declaredLength, payload.size())));
    std::vector<std::uint8_t> file(12 + payload.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(declaredLength >> (24 - 8 * i));
    file[4] = static_cast<std::uint8_t>(crc >> 8);
    file[5] = static_cast<std::uint8_t>(crc);
    for (int i = 0; i < 4; ++i)
        file[6 + i] = static_cast<std::uint8_t>(bootloader[i]);
    file[10] = static_cast<std::uint8_t>(version >> 8);
    file[11] = static_cast<std::uint8_t>(version);
    std::copy(payload.begin(), payload.end(), file.begin() + 12);
    return file;
}

TEST(ModbusImageLoad, OnlyTheFirstHalfMegabyteIsRead) {
    // 600000 bytes is more than the limit, so what is read stops at ModbusImageMaxBytes.
    std::vector<std::uint8_t> payload(600000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 13);

    // A declared length of ModbusImageMaxBytes - 12 plus the 12-byte header fills the limit
    // exactly.
    const ModbusImage fits = LoadModbusImageFromBytes(Cbin(ModbusImageMaxBytes - 12, payload), 99);
    EXPECT_EQ(fits.error, ErrorNone);
    EXPECT_EQ(fits.bytesRead, ModbusImageMaxBytes);
    EXPECT_EQ(fits.Payload().size(), ModbusImageMaxBytes - 12);

    // One declared byte more than fits is refused as unreadable.
    EXPECT_EQ(LoadModbusImageFromBytes(Cbin(ModbusImageMaxBytes - 11, payload), 99).error,
              ErrorFileUnreadable);

    // The same from a file on disk.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "reflash_large_image.cbin";
    {
        const std::vector<std::uint8_t> file = Cbin(ModbusImageMaxBytes - 12, payload);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Reading from disk gives the same bytesRead, so the file reader also stops at the limit.
    const ModbusImage fromDisk = LoadModbusImage(path.string(), 99);
    EXPECT_EQ(fromDisk.error, ErrorNone);
    EXPECT_EQ(fromDisk.bytesRead, ModbusImageMaxBytes);
    std::filesystem::remove(path);
}

TEST(ModbusImageLoad, BootloaderDigitsMayBeLowerCase) {
    // The four characters are read as hex digits, so "00af" gives 0xAF, and "0x50" gives 0 because
    // of the 'x'.
    EXPECT_EQ(ModbusImageBootloader(Cbin(1, {0}, "00af")), 0xAF);
    EXPECT_EQ(ModbusImageBootloader(Cbin(1, {0}, "0x50")), 0);
    // A file that ends after two bootloader characters also gives 0.
    EXPECT_EQ(ModbusImageBootloader(std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, '0', '1'}), 0);
}

TEST(ModbusImageLoad, PayloadIsThePartAfterTheHeader) {
    // With declared length 3 and four payload bytes, bytesRead is 12 + 4 = 16, while Payload()
    // holds only the first three bytes.
    const ModbusImage image = LoadModbusImageFromBytes(Cbin(3, {7, 8, 9, 10}), 99);
    ASSERT_EQ(image.error, ErrorNone);
    EXPECT_EQ(image.bytesRead, 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(image.Payload().begin(), image.Payload().end()),
              (std::vector<std::uint8_t>{7, 8, 9}));
}

// ---- reflash-cli check

struct CliResult {
    // -1 remains when the pipe cannot be opened or the process does not exit normally.
    int exitCode = -1;
    std::string out;
};

// Runs reflash-cli through the shell with stderr discarded and collects stdout.
CliResult RunCli(const std::string& arguments) {
    CliResult result;
#ifdef _WIN32
    // Under Wine the build's folders lie on drive Z:.
    FILE* pipe =
        _popen(("\"Z:" VANTREL_OUTPUT_DIR "/reflash-cli.exe\" " + arguments + " 2>NUL").c_str(), "r");
#else
    FILE* pipe =
        popen((std::string(VANTREL_OUTPUT_DIR "/reflash-cli ") + arguments + " 2>/dev/null").c_str(), "r");
#endif
    if (!pipe)
        return result;
    char buffer[256];
    // fgets reads at most 255 characters per call, and a longer line is appended in parts, so out
    // stays complete.
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.out += buffer;
#ifdef _WIN32
    // On Windows, the result of _pclose is used as the exit code as it is.
    result.exitCode = _pclose(pipe);
#else
    const int status = pclose(pipe);
    // pclose returns a wait status, and the exit code is taken from it only after a normal exit.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

TEST(ReflashCli, CheckPrintsTheLoadersVerdict) {
    // The model may be given as a name or as a number. The output is three lines: the error code,
    // the declared bootloader and the firmware version. The exit code is 0 on success, 1 on a
    // loader error and 2 when the model is missing.
    CliResult run = RunCli("check " + Fixture("valid_header.hex") + " --model KM-800");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "error: 0\nbootloader: 48\nfirmware: 102\n");

    run = RunCli("check " + Fixture("header_other_bootloader.hex") + " --model 800");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "error: 11\nbootloader: 49\nfirmware: 102\n");

    run = RunCli("check " + Fixture("valid.cbin") + " --model KP-199");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "error: 0\nbootloader: 336\nfirmware: 121\n");

    EXPECT_EQ(RunCli("check " + Fixture("valid.cbin")).exitCode, 2) << "the model is required";
}

TEST(ReflashCli, SampleFirmwaresLoadForTheirModels) {
    const std::pair<const char*, const char*> samples[] = {
        {"KM-800_v102.hex", "KM-800"},
        {"KD-269_v201.hex", "KD-269"},
        {"KP-199_v121.cbin", "KP-199"},
        {"KW-512_v110.cbin", "KW-512"},
    };
    // Each sample is checked against the model given beside it, and a failure prints the file and
    // the tool's output.
    for (const auto& [file, model] : samples) {
        const CliResult run = RunCli(std::string("check ") + VANTREL_DATA_SOURCE_DIR "/firmwares/" + file +
                                     " --model " + model);
        EXPECT_EQ(run.exitCode, 0) << file << "\n" << run.out;
    }
}

TEST(ReflashCli, ModelsListsTheTable) {
    const CliResult run = RunCli("models");
    EXPECT_EQ(run.exitCode, 0);
    // The table is tab-separated; the test looks for the row of model 768 anywhere in the output.
    EXPECT_NE(run.out.find("768\tKH-768\t96\tserial"), std::string::npos) << run.out;
}

} // namespace
