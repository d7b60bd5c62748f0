/*
 * Checks the termios attributes that makeRawAttributes builds from a SerialSettings value, and
 * which rates needsCustomBaudRate sends down the custom-rate path. Each format test starts from
 * attributes with every flag bit set, so a flag the function forgets to clear shows up as a
 * failure. The formats cover each parity mode, both stop-bit counts and data sizes from five to
 * eight bits. The last test checks that settings with no termios form are refused with a non-empty
 * message.
 */
#include "SerialSettings.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// Attributes as a terminal left in cooked mode with every option on, so that
// the test sees what is cleared as well as what is set.
termios everythingOn() {
    // Only the four flag words are filled; c_cc stays zeroed, so the VMIN and VTIME checks below
    // see values that makeRawAttributes wrote.
    termios attributes{};
    attributes.c_iflag = ~tcflag_t{0};
    attributes.c_oflag = ~tcflag_t{0};
    attributes.c_cflag = ~tcflag_t{0};
    attributes.c_lflag = ~tcflag_t{0};
    return attributes;
}

// One character format and the flags it must produce: size is the expected CSIZE field, and the
// booleans give the expected state of PARENB, PARODD, CMSPAR and CSTOPB.
struct FormatCase {
    SerialSettings settings;
    tcflag_t size;
    bool parityBit;
    bool oddOrMark;
    bool constantParity;
    bool twoStopBits;
};

} // namespace

TEST(SerialSettings, RawModeWithTheCharacterFormat) {
    const FormatCase cases[] = {
        {{9600, 8, SerialParity::None, SerialStopBits::One}, CS8, false, false, false, false},
        {{19200, 8, SerialParity::Even, SerialStopBits::Two}, CS8, true, false, false, true},
        {{1200, 7, SerialParity::Odd, SerialStopBits::One}, CS7, true, true, false, false},
        {{4800, 6, SerialParity::Mark, SerialStopBits::Two}, CS6, true, true, true, true},
        {{115200, 5, SerialParity::Space, SerialStopBits::One}, CS5, true, false, true, false},
    };
    for (const FormatCase& format : cases) {
        SCOPED_TRACE(testing::Message() << format.settings.dataBits << " data bits, parity "
                                        << static_cast<int>(format.settings.parity));
        termios attributes = everythingOn();
        // An empty string means the settings were accepted; the refused formats in
        // FormatsThatCannotBeExpressed get a non-empty one instead.
        ASSERT_EQ(makeRawAttributes(attributes, format.settings), "");

        EXPECT_EQ(attributes.c_cflag & CSIZE, format.size);
        EXPECT_EQ((attributes.c_cflag & PARENB) != 0, format.parityBit);
        EXPECT_EQ((attributes.c_iflag & INPCK) != 0, format.parityBit)
            << "parity checking follows the parity bit";
        // Mark parity is PARODD together with CMSPAR, and Space is CMSPAR alone, so oddOrMark and
        // constantParity tell all four parity modes apart.
        EXPECT_EQ((attributes.c_cflag & PARODD) != 0, format.oddOrMark);
        EXPECT_EQ((attributes.c_cflag & CMSPAR) != 0, format.constantParity);
        EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, format.twoStopBits);

        // Binary and without flow control whatever the format.
        EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(attributes.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(attributes.c_iflag &
                      (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | IGNPAR),
                  0u);
        EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
        EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
        // VMIN 1 with VTIME 0 makes a read on the descriptor wait for at least one byte, with no
        // timer of its own.
        EXPECT_EQ(attributes.c_cc[VMIN], 1);
        EXPECT_EQ(attributes.c_cc[VTIME], 0);
    }
}

TEST(SerialSettings, StandardAndCustomRates) {
    termios attributes = everythingOn();
    // The same attributes are used again for 115200, so the second call has to replace the speed
    // set by the first one.
    ASSERT_EQ(makeRawAttributes(attributes, {1200, 8, SerialParity::None, SerialStopBits::One}), "");
    EXPECT_EQ(cfgetospeed(&attributes), speed_t(B1200));
    EXPECT_EQ(cfgetispeed(&attributes), speed_t(B1200));
    ASSERT_EQ(makeRawAttributes(attributes, {115200, 8, SerialParity::None, SerialStopBits::One}), "");
    EXPECT_EQ(cfgetospeed(&attributes), speed_t(B115200));

    // Each of these rates has a B constant and needs no custom path.
    for (int rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        EXPECT_FALSE(needsCustomBaudRate(rate)) << rate;
    EXPECT_TRUE(needsCustomBaudRate(256000));
    EXPECT_TRUE(needsCustomBaudRate(250000));
}

TEST(SerialSettings, FormatsThatCannotBeExpressed) {
    // The refused settings are 4 and 9 data bits, which fall outside CS5 to CS8, and a zero and a
    // negative rate.
    for (const SerialSettings& settings :
         {SerialSettings{9600, 4, SerialParity::None, SerialStopBits::One},
          SerialSettings{9600, 9, SerialParity::None, SerialStopBits::One},
          SerialSettings{0, 8, SerialParity::None, SerialStopBits::One},
          SerialSettings{-9600, 8, SerialParity::None, SerialStopBits::One}}) {
        termios attributes{};
        EXPECT_NE(makeRawAttributes(attributes, settings), "")
            << settings.baudRate << " baud, " << settings.dataBits << " data bits";
    }
}
