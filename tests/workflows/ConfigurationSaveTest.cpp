// Saving the simulated instrument's configuration: what the file holds, the
// log and the messages, and the failures that must leave an existing file
// exactly as it was.
#include "ConfigurationWorkflow.h"
#include "RegisterIdentifications.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "WorkflowTestSupport.h"

#include <QDir>
#include <QTcpServer>

namespace {

// The simulated instrument started from the values of a saved configuration.
const QByteArray SavedFromSimulator =
    "[DEVICE]\nID=170\nFIRMWARE=140\nHARDWARE=20\nVERSION=3\n"
    "[REGISTERS]\nHR_ID=170\nHR_VERSAO_SW=140\nHR_VERSAO_HW=20\n"
    "HR_TYPE=4\nHR_UNIT=1\nHR_OULL=100\nHR_OUHL=900\nHR_OULL2=5\nHR_OUHL2=950\n"
    "HR_SETP=250\nHR_SPAN=40\nHR_MODE=0\nHR_RATE=7\nHR_READ=3\nHR_ADDR=1\n"
    "HR_PASS=2468\nHR_PASC=2468\nVR_TOTAL=2500040\n";

// Each test runs the simulated instrument, loaded from the configuration_kb170.cfg values, over
// loopback TCP.
class ConfigurationSaveTest : public WorkflowTest {
protected:
    // Extra arguments go after --values, so failure switches combine with the same starting
    // values.
    void startInstrument(const QStringList& extra = {}) {
        startSimulator(
            QStringList{QStringLiteral("--values"), batchFixture(QStringLiteral("configuration_kb170.cfg"))} +
            extra);
    }

    // Identifications of every register of the current device, in description order, which sets
    // the order of the saved [REGISTERS] lines.
    static RegisterIdentificationList everyRegister() {
        QStringList identifiers;
        for (const auto& reg : CurrentDeviceRef().Registers.Registers)
            identifiers.append(uniqueIdentifierOf(*reg));
        return IdentificationsOf(identifiers);
    }
};

// A loopback port on which nothing listens.
int closedPort() {
    // Port 0 lets the system choose a free port; the server closes when it leaves scope, leaving a
    // port where a later connection is likely to find no listener.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

// A full save writes exactly SavedFromSimulator, shows only text 89 with the file name and empties
// the current values.
TEST_F(ConfigurationSaveTest, WritesEveryRegisterOfTheInstrumentAndLogsEachStep) {
    startInstrument();
    const QString fileName = scratch(QStringLiteral("kb170.cfg"));
    ASSERT_TRUE(SaveConfigurationTo(fileName, everyRegister()));

    EXPECT_EQ(fileBytes(fileName), SavedFromSimulator);
    EXPECT_EQ(messages_, QStringList{text(89) + fileName});
    EXPECT_TRUE(CurrentValues().empty()) << "the next display reads everything again";

    const QStringList log = logMessages();
    ASSERT_GE(log.size(), 3);
    // The log begins with a separator and texts 86 and 113; texts 87 and 88 then precede one "KEY
    // = value" line per register, in file order.
    EXPECT_EQ(log.mid(0, 3), (QStringList{"<separator>", text(86), text(113)}));
    const qsizetype device = log.indexOf(text(87));
    ASSERT_GE(device, 0);
    EXPECT_EQ(log.mid(device, 4), (QStringList{text(87), text(88), "HR_ID = 170", "HR_VERSAO_SW = 140"}));
    // The file itself holds HR_PASS=2468; only the log masks it.
    EXPECT_TRUE(log.contains(QStringLiteral("HR_PASS = ****"))) << "the access password stays hidden";
    EXPECT_FALSE(log.contains(QStringLiteral("HR_PASS = 2468")));
    EXPECT_EQ(log.back(), text(89) + fileName);
}

// The kept comment and [NOTES] come first, and the freshly written [DEVICE] and [REGISTERS]
// sections end the file, without HR_GONE.
TEST_F(ConfigurationSaveTest, SavingOverAFileKeepsItsNotesAndDropsRegistersNoLongerDescribed) {
    startInstrument();
    const QString fileName = scratch(QStringLiteral("kb170.cfg"));
    writeFile(fileName, fileBytes(batchFixture(QStringLiteral("configuration_kb170.cfg"))));
    ASSERT_TRUE(SaveConfigurationTo(fileName, everyRegister()));

    const QByteArray saved = fileBytes(fileName);
    EXPECT_TRUE(saved.startsWith("; Saved from a KB-170")) << saved.constData();
    EXPECT_TRUE(saved.contains("[NOTES]\nSITE=Line 3\n"));
    EXPECT_FALSE(saved.contains("HR_GONE="));
    EXPECT_TRUE(saved.endsWith(SavedFromSimulator)) << saved.constData();
}

// Every failing case must leave the existing file byte for byte and no other file in the scratch
// folder.
TEST_F(ConfigurationSaveTest, AnInstrumentThatStopsAnsweringLeavesTheFileByteForByte) {
    const QByteArray before = fileBytes(batchFixture(QStringLiteral("configuration_kb170.cfg")));
    struct Case {
        const char* what;
        QStringList simulator; // empty: nothing listens
        bool showMessages;
    };
    // Each simulator argument list makes the save fail another way; an empty list stands for no
    // listener at all.
    const Case cases[] = {
        {"one register fails", {"--exception-at", "16"}, true},
        // A single lost answer is retried (on TCP over a new connection) and
        // costs nothing; an instrument that never answers fails the save.
        {"no answer comes", {"--drop-every", "1"}, true},
        {"nothing listens", {}, true},
        {"messages switched off", {"--exception-at", "16"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        SetShowMessages(c.showMessages);
        // With no simulator, the TCP port is pointed at closedPort() so that connecting fails.
        if (c.simulator.isEmpty()) {
            simulator_.reset();
            ParametersCommunication settings = GetCommunicationSettings();
            settings.TcpPort = closedPort();
            SetCommunicationSettings(settings);
        } else {
            startInstrument(c.simulator);
        }
        const QString fileName = scratch(QStringLiteral("kept.cfg"));
        writeFile(fileName, before);

        EXPECT_FALSE(SaveConfigurationTo(fileName, everyRegister()));
        EXPECT_EQ(fileBytes(fileName), before);
        // Only kept.cfg remains; no hidden or temporary file is left beside it.
        EXPECT_EQ(QDir(scratch(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.cfg"});
        // The communication message obeys ShowMessages; text 114 is always shown.
        const QStringList expected =
            c.showMessages ? QStringList{text(67), text(114)} : QStringList{text(114)};
        EXPECT_EQ(messages_, expected);
        EXPECT_TRUE(logMessages().contains(text(67)));
        EXPECT_EQ(logMessages().back(), text(114));
        EXPECT_FALSE(logMessages().contains(text(87))) << "nothing of the file was touched";
    }
}

// The reads succeed but writing fails: exactly one message naming the file, not the success text
// 89, which is also the last log line.
TEST_F(ConfigurationSaveTest, AFileThatCannotBeWrittenIsReportedByName) {
    startInstrument();
    const QString fileName = scratch(QStringLiteral("missing-folder/kb170.cfg"));
    EXPECT_FALSE(SaveConfigurationTo(fileName, everyRegister()));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.front().contains(fileName)) << messages_.front().toStdString();
    EXPECT_FALSE(messages_.front().contains(text(89)));
    EXPECT_EQ(logMessages().back(), messages_.front());
}

// An empty name from the dialog returns false before any busy cursor or log line; with a name, the
// cursor goes busy and back once, and the file matches a direct SaveConfigurationTo.
TEST_F(ConfigurationSaveTest, TheDialogComesFirstAndCancellingItDoesNothing) {
    startInstrument();
    QList<bool> cursor;
    SaveConfigurationHooks hooks;
    hooks.askFileName = [] { return QString(); };
    hooks.setBusyCursor = [&](bool busy) { cursor.append(busy); };
    EXPECT_FALSE(SaveConfiguration(everyRegister(), hooks));
    EXPECT_TRUE(cursor.isEmpty());
    EXPECT_TRUE(logMessages().isEmpty()) << "nothing was read";

    const QString fileName = scratch(QStringLiteral("chosen.cfg"));
    hooks.askFileName = [&] { return fileName; };
    EXPECT_TRUE(SaveConfiguration(everyRegister(), hooks));
    EXPECT_EQ(cursor, (QList<bool>{true, false}));
    EXPECT_EQ(fileBytes(fileName), SavedFromSimulator);
}
