// The faults put into answers: which framing each applies to and which
// answers they hit.
#include "FaultInjection.h"
#include "SimTestSupport.h"

#include <gtest/gtest.h>

namespace {

const ModbusBytes Request = hexBytes("01 03 00 10 00 01 85 CF");
const ModbusBytes Answer = hexBytes("01 03 02 00 0A 38 43");

TEST(FaultInjection, EchoAndNoiseComeBeforeTheAnswer) {
    FaultInjector injector({.echo = true, .noiseBytes = 3});
    EXPECT_EQ(hexText(injector.shape(Framing::Rtu, Request, Answer).bytes),
              hexText(Request) + " 55 55 55 " + hexText(Answer));
    // The adapter echoes a request nobody answers, too.
    EXPECT_EQ(injector.shape(Framing::Rtu, Request, {}).bytes, Request);
    // Modbus TCP has no echo; noise is sent on every framing.
    EXPECT_EQ(hexText(injector.shape(Framing::ModbusTcp, Request, Answer).bytes),
              "55 55 55 " + hexText(Answer));
}

TEST(FaultInjection, EveryNthAnswerIsDroppedOrDamaged) {
    FaultInjector injector({.dropEvery = 3, .corruptCrcEvery = 2});
    std::vector<std::string> sent;
    for (int i = 0; i < 6; ++i)
        sent.push_back(hexText(injector.shape(Framing::RtuOverTcp, Request, Answer).bytes));
    const std::string damaged = "01 03 02 00 0A 38 BC";
    EXPECT_EQ(sent, (std::vector<std::string>{hexText(Answer), damaged, "", damaged, hexText(Answer), ""}));
    // Silence is no answer and is not counted.
    EXPECT_TRUE(injector.shape(Framing::Rtu, Request, {}).bytes.empty());
    EXPECT_EQ(hexText(injector.shape(Framing::Rtu, Request, Answer).bytes), hexText(Answer));
    // Modbus TCP has no CRC to spoil.
    FaultInjector tcp({.corruptCrcEvery = 1});
    EXPECT_EQ(tcp.shape(Framing::ModbusTcp, Request, Answer).bytes, Answer);
}

TEST(FaultInjection, CloseMidAnswerAndDelay) {
    FaultInjector injector({.delay = std::chrono::milliseconds(250), .closeMidAnswer = true});
    const OutgoingBytes tcp = injector.shape(Framing::ModbusTcp, Request, Answer);
    EXPECT_EQ(hexText(tcp.bytes), "01 03 02");
    EXPECT_TRUE(tcp.closeAfter);
    EXPECT_EQ(tcp.delay, std::chrono::milliseconds(250));
    const OutgoingBytes line = injector.shape(Framing::Rtu, Request, Answer);
    EXPECT_EQ(line.bytes, Answer) << "a serial line cannot be closed mid-answer";
    EXPECT_FALSE(line.closeAfter);
}

} // namespace
