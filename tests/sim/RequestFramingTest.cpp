// Cutting requests out of what arrives, and the Modbus TCP framing with its
// unit addressing.
#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Collects every frame next() can cut from the bytes held so far, as hex text for readable
// failures. It never calls nextAtSilence, so a frame that can only end at line silence stays held
// for the caller.
std::vector<std::string> framesOf(RtuRequestStream& stream) {
    std::vector<std::string> frames;
    while (const std::optional<ModbusBytes> frame = stream.next())
        frames.push_back(hexText(*frame));
    return frames;
}

// Both frames go to unit 1 and end in their two CRC bytes: a function 3 read of one register at
// 0x0010, and a function 6 write of 0x0064 (100) to that register.
const ModbusBytes ReadRequest = hexBytes("01 03 00 10 00 01 85 CF");
const ModbusBytes WriteRequest = hexBytes("01 06 00 10 00 64 89 E4");

TEST(RtuRequestStream, WholeRequestsInPiecesTogetherAndBehindNoise) {
    RtuRequestStream stream;
    // Three bytes are too few for a function 3 request, so the stream holds them and yields
    // nothing until the other five arrive.
    stream.append(std::span(ReadRequest).first(3));
    EXPECT_TRUE(framesOf(stream).empty());
    stream.append(std::span(ReadRequest).subspan(3));
    EXPECT_EQ(framesOf(stream), std::vector<std::string>{hexText(ReadRequest)});

    // Two requests in one piece; a request behind noise and a damaged frame.
    ModbusBytes bytes = ReadRequest;
    bytes.insert(bytes.end(), WriteRequest.begin(), WriteRequest.end());
    // The second noise entry is ReadRequest with its last CRC byte changed from CF to CE, so it
    // must be dropped, not answered.
    for (const char* junk : {"55 55 55", "01 03 00 10 00 01 85 CE"}) {
        const ModbusBytes noise = hexBytes(junk);
        bytes.insert(bytes.end(), noise.begin(), noise.end());
    }
    bytes.insert(bytes.end(), ReadRequest.begin(), ReadRequest.end());
    stream.append(bytes);
    std::vector<std::string> frames = framesOf(stream);
    // The noise bytes look like the start of an unknown function code: they
    // wait for the line to go quiet, and then the request behind them is found.
    while (const std::optional<ModbusBytes> frame = stream.nextAtSilence())
        frames.push_back(hexText(*frame));
    EXPECT_EQ(frames,
              (std::vector<std::string>{hexText(ReadRequest), hexText(WriteRequest), hexText(ReadRequest)}));
    EXPECT_FALSE(stream.holdsPartial());
}

TEST(RtuRequestStream, LengthsByFunctionCode) {
    RtuRequestStream stream;
    const ModbusBytes multiple = withCrc(hexBytes("01 10 00 10 00 02 04 00 C8 FF F9"));
    const ModbusBytes identification = hexBytes("01 2B 0E 01 00 70 77");
    const ModbusBytes serverId = withCrc(hexBytes("01 11"));
    // Function 16 is sized from its byte count: 7 header bytes, 4 data bytes and 2 CRC bytes make
    // 13. Function 0x41 gives no way to work out its length, so next() stops in front of it.
    const ModbusBytes unknown = withCrc(hexBytes("01 41 05 00"));
    for (const ModbusBytes* frame : {&multiple, &identification, &serverId, &unknown})
        stream.append(*frame);
    EXPECT_EQ(framesOf(stream),
              (std::vector<std::string>{hexText(multiple), hexText(identification), hexText(serverId)}));
    // A function code that does not tell its length: the frame ends where the line goes quiet.
    EXPECT_EQ(stream.nextAtSilence(), unknown);
    EXPECT_FALSE(stream.holdsPartial());
}

TEST(RtuRequestStream, GarbageIsHeldBoundedAndNeverTakenForARequest) {
    RtuRequestStream stream;
    std::mt19937 random(7);
    std::size_t frames = 0;
    for (int round = 0; round < 200; ++round) {
        ModbusBytes chunk(500);
        for (std::uint8_t& byte : chunk)
            byte = static_cast<std::uint8_t>(random());
        stream.append(chunk);
        while (const std::optional<ModbusBytes> frame = stream.next()) {
            ++frames;
            // Address, function code and two CRC bytes make four, the least any frame handed out
            // can hold.
            EXPECT_GE(frame->size(), 4u);
        }
        // 100000 random bytes pass through in all. The held count staying at or under 300 after
        // each round shows that bytes the stream has ruled out are dropped, not piled up.
        EXPECT_LE(stream.heldBytes(), 300u);
    }
    // A chance CRC match now and then is possible; a stream of them is not.
    EXPECT_LT(frames, 3u);
    while (stream.nextAtSilence()) {
    }
    EXPECT_FALSE(stream.holdsPartial());
}

TEST(ModbusTcpRequestStream, FramesByLengthAndBreaksOnForeignHeaders) {
    ModbusTcpRequestStream stream;
    // The MBAP header is transaction 0x0001, protocol 0 and length 6, which counts the unit byte
    // and the five PDU bytes after it.
    const ModbusBytes request = hexBytes("00 01 00 00 00 06 01 03 00 10 00 01");
    stream.append(std::span(request).first(5));
    EXPECT_FALSE(stream.next());
    stream.append(std::span(request).subspan(5));
    stream.append(request);
    EXPECT_EQ(stream.next(), request);
    EXPECT_EQ(stream.next(), request);
    EXPECT_FALSE(stream.next());
    EXPECT_FALSE(stream.broken());

    // Each header breaks one rule: protocol identifier 7 instead of 0, a length of 1 with room for
    // the unit byte only, or a length of 256. A fresh stream per header keeps each broken() check
    // to that header alone.
    for (const char* header : {"00 01 00 07 00 06", "00 01 00 00 00 01", "00 01 00 00 01 00"}) {
        ModbusTcpRequestStream foreign;
        foreign.append(hexBytes(header));
        EXPECT_FALSE(foreign.next());
        EXPECT_TRUE(foreign.broken()) << header;
    }
}

// Answers keep the request's transaction identifier and carry a length field recomputed for the
// reply, e.g. 5 for unit, function, byte count and two data bytes. Unit 5 is not the instrument's,
// and gets exception 0x0B. A length of 4 leaves only three PDU bytes for function 3, which gets
// exception 03.
TEST(ModbusTcpAnswers, ByUnit) {
    const struct {
        const char* what;
        const char* request;
        const char* answer;
    } cases[] = {
        {"first request of a connection", "00 01 00 00 00 06 01 03 00 10 00 01",
         "00 01 00 00 00 05 01 03 02 00 0A"},
        {"transaction identifier kept", "12 34 00 00 00 06 01 03 00 00 00 03",
         "12 34 00 00 00 09 01 03 06 00 78 00 83 00 14"},
        {"write one register", "00 02 00 00 00 06 01 06 00 20 00 05", "00 02 00 00 00 03 01 86 02"},
        {"write two registers", "00 03 00 00 00 0B 01 10 00 10 00 02 04 00 C8 FF F9",
         "00 03 00 00 00 06 01 10 00 10 00 02"},
        {"access code", "00 04 00 00 00 06 01 46 02 00 00 01", "00 04 00 00 00 05 01 46 02 09 A4"},
        {"another unit", "00 05 00 00 00 06 05 03 00 10 00 01", "00 05 00 00 00 03 05 83 0B"},
        {"a PDU too short for its function", "00 06 00 00 00 04 01 03 00 10", "00 06 00 00 00 03 01 83 03"},
        {"broadcast", "00 07 00 00 00 06 00 06 00 10 00 63", ""},
    };
    for (const auto& c : cases) {
        // A fresh instrument at unit 1 per case keeps one case's write from showing in the next.
        SimulatedInstrument instrument(fixtureProfile(), 1);
        EXPECT_EQ(hexText(answerModbusTcpRequest(instrument, hexBytes(c.request))),
                  hexText(hexBytes(c.answer)))
            << c.what;
    }

    SimulatedInstrument instrument(fixtureProfile(), 1);
    answerModbusTcpRequest(instrument, hexBytes("00 07 00 00 00 06 00 06 00 10 00 63"));
    EXPECT_EQ(instrument.readRegister(16), 0x63) << "the broadcast write is carried out";
}

} // namespace
