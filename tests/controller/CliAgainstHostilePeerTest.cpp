// vantrel-cli against instruments whose answers do not line up with their
// requests, and with settings that cannot be right: `save` writes the right
// values or fails and keeps the file as it was, the messages say what was
// wrong, and the settings warnings are printed.
#include "CliRunner.h"
#include "ControllerTestSupport.h"
#include "HostileModbusPeer.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QFile>

namespace {

using Bytes = HostileModbusPeer::Bytes;
using Request = HostileModbusPeer::Request;
using Pieces = std::vector<Bytes>;

QByteArray fileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The physical registers of controller_instrument.kdd with their addresses.
const std::pair<const char*, std::uint16_t> PhysicalRegisters[] = {
    {"HR_ID", 0},    {"HR_VERSAO_SW", 1}, {"HR_VERSAO_HW", 2}, {"HR_SETP", 16}, {"HR_OFFS", 17},
    {"HR_SPAN", 18}, {"HR_MODE", 19},     {"HR_RATE", 20},     {"HR_CONF", 21}, {"HR_ADDR", 30},
};

class CliAgainstHostilePeer : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ASSERT_TRUE(scratch_.isValid());
    }

    CliRun run(const QStringList& arguments) const { return folders_.run(arguments); }

    static QStringList linkTo(const HostileModbusPeer& peer) {
        return {"--device",  controllerFixture(QStringLiteral("controller_instrument.kdd")),
                "--tcp",     "127.0.0.1:" + QString::number(peer.port()),
                "--timeout", "300"};
    }

    QString scratch(const QString& name) const { return QDir(scratch_.path()).filePath(name); }

    const CliFolders folders_{"[IRQ]\n150 = 4758\n"};
    QTemporaryDir scratch_;
};

// A peer that sends every answer twice shifted every later register by one:
// each showed the previous register's value. The copies are passed over.
TEST_F(CliAgainstHostilePeer, SaveFromAPeerThatAnswersTwiceWritesTheRightValues) {
    HostileModbusPeer peer(HostileModbusPeer::Transport::ModbusTcp, [](const Request& request) {
        const Bytes answer = HostileModbusPeer::HonestAnswer(request);
        return Pieces{answer, answer};
    });
    ASSERT_TRUE(peer.valid());
    const QString output = scratch("saved.cfg");
    const CliRun saved = run(QStringList{"save", "--output", output} + linkTo(peer));
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QString content = QString::fromUtf8(fileBytes(output));
    for (const auto& [identifier, address] : PhysicalRegisters) {
        const QString line =
            QStringLiteral("\n%1=%2\n").arg(identifier).arg(HostileModbusPeer::ValueAt(address));
        EXPECT_TRUE(content.contains(line)) << line.toStdString() << content.toStdString();
    }
}

// A peer one answer behind: after the first, every request gets the answer
// of the one before, which used to be taken as the value of the register
// asked. None of those belongs to its request, so the save fails and the
// file stays as it was.
TEST_F(CliAgainstHostilePeer, SaveFromAPeerOneAnswerBehindFailsAndKeepsTheFile) {
    HostileModbusPeer peer(HostileModbusPeer::Transport::ModbusTcp, [](const Request& request) {
        if (request.index == 0)
            return Pieces{HostileModbusPeer::HonestAnswer(request)};
        Request previous = request;
        previous.transaction = static_cast<std::uint16_t>(request.transaction - 1);
        previous.address = static_cast<std::uint16_t>(request.address - 1);
        return Pieces{HostileModbusPeer::HonestAnswer(previous)};
    });
    ASSERT_TRUE(peer.valid());
    const QString output = scratch("kept.cfg");
    {
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[REGISTERS]\nHR_SETP=1\n");
    }
    const CliRun saved = run(QStringList{"save", "--output", output} + linkTo(peer));
    EXPECT_EQ(saved.exitCode, 1) << saved.err.toStdString();
    EXPECT_EQ(fileBytes(output), QByteArray("[REGISTERS]\nHR_SETP=1\n"));
}

TEST_F(CliAgainstHostilePeer, AFailedReadSaysWhatWasWrongWithTheAnswer) {
    HostileModbusPeer peer(HostileModbusPeer::Transport::ModbusTcp, [](Request request) {
        const Bytes pdu = HostileModbusPeer::HonestPdu(request);
        request.unit = 99;
        return Pieces{HostileModbusPeer::Frame(request, pdu)};
    });
    ASSERT_TRUE(peer.valid());
    const CliRun read = run(QStringList{"read"} + linkTo(peer) + QStringList{"HR_SETP"});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_TRUE(read.err.contains("result 4")) << read.err.toStdString();
    EXPECT_TRUE(read.err.contains("answer from unit 99, expected 1")) << read.err.toStdString();
    EXPECT_EQ(read.out, "");
}

// Settings the window used to warn about alone: vantrel-cli prints them too,
// and a Modbus address outside 1 to 247 is not used (257 used to reach unit 1).
TEST_F(CliAgainstHostilePeer, SettingsWarningsArePrintedAndTheirValuesNotUsed) {
    const QString settingsFolder = folders_.environment().value(QStringLiteral("VANTREL_SETTINGS_DIR"));
    {
        QFile file(QDir(settingsFolder).filePath(QStringLiteral("default.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[COMMUNICATION]\nADDRESS=258\nTIMEOUT=-20\n");
    }
    // The instrument answers at address 2 only, where 258 cut to its byte lands.
    SimulatorProcess simulator(simulatorDescriptionArguments() << "--address"
                                                               << "2"
                                                               << "--tcp"
                                                               << "127.0.0.1:0");
    ASSERT_FALSE(simulator.endpoint().isEmpty()) << simulator.errors().toStdString();
    const CliRun read =
        run({"read", "--device", controllerFixture(QStringLiteral("controller_instrument.kdd")), "--tcp",
             simulator.endpoint(), "HR_SETP"});
    EXPECT_EQ(read.exitCode, 1) << read.out.toStdString();
    EXPECT_TRUE(read.err.contains("vantrel-cli: warning: The Modbus address 258 in "))
        << read.err.toStdString();
    EXPECT_TRUE(read.err.contains("vantrel-cli: warning: The time-out -20 ms in ")) << read.err.toStdString();
    EXPECT_EQ(read.out, "");
}

} // namespace
