// What the controller's tests share: the test instrument's description made
// current, the communication settings pointed at a simulator or a test
// server, the language files of the build, and the log captured line by
// line.
#pragma once

#include "DeviceModel.h"
#include "RegisterIdentifications.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The private-code address the tests give the simulator and the description.
inline constexpr int TestExtensionAddress = 512;
// Short, so that tests of silence stay quick.
inline constexpr int TestTimeoutMs = 400;

// A fixture file of these tests.
QString controllerFixture(const QString& name);

// controller_instrument.kdd, with the private-code address set.
Device controllerDevice();

// The simulator's arguments for the test instrument before its transport.
QStringList simulatorDescriptionArguments();

void useTcp(const QString& host, int port, int tcpProtocol = 0);
void useSerial(const QString& portName);
void useConnectionType(int connectionType);

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log messages so far without their date and time ("<separator>" for
    // a separator line).
    QStringList logMessages() const;
    void clearLog() { log_.clear(); }

    Device device_;

private:
    QStringList log_;
};

// The text of a language-file identifier in the language of the tests.
QString text(int identifier);
