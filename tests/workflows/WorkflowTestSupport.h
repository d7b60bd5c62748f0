// What the configuration-file and batch tests share: the batch test
// instrument (batch_instrument.kdd) made current, the language files of the
// build, the log and the message boxes captured, a scratch folder, and the
// simulated instrument over loopback TCP.
#pragma once

#include "DeviceModel.h"
#include "SimulatorProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The private-code address the tests give the simulator and the description.
inline constexpr int BatchExtensionAddress = 512;

// A fixture file of these tests (tests/fixtures/batch/).
QString batchFixture(const QString& name);
// batch_instrument.kdd, with the private-code address set.
Device batchDevice();
// The text of a language-file identifier in the language of the tests.
QString text(int identifier);

QByteArray fileBytes(const QString& fileName);
void writeFile(const QString& fileName, const QByteArray& content);

class WorkflowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulated test instrument (with extra arguments) and points
    // the communication settings at it.
    SimulatorProcess& startSimulator(const QStringList& extra = {});
    // Points the communication settings at a simulator.
    static void useSimulator(const SimulatorProcess& simulator);

    // The log messages so far without their date and time ("<separator>"
    // for a separator line).
    QStringList logMessages() const;
    QString scratch(const QString& name) const;

    QStringList messages_;
    std::unique_ptr<SimulatorProcess> simulator_;

private:
    QStringList log_;
    QTemporaryDir scratch_;
};

// Lets GoogleTest print the texts it compares.
inline void PrintTo(const QString& value, std::ostream* out) {
    *out << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QStringList& values, std::ostream* out) {
    *out << '[' << values.join(QStringLiteral(" | ")).toStdString() << ']';
}
