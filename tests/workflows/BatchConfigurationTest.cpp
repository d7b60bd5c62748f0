// The batch configuration against the simulated instrument: what loading a
// file shows, what reaches each instrument and in which order, the address
// prompt, the password check, and the ways an instrument's turn fails.
#include "BatchConfiguration.h"
#include "ConfigurationWorkflow.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "WorkflowTestSupport.h"

namespace {

// Adds, over WorkflowTest, the cell texts a user would see, the hooks RunBatch calls and what
// those hooks record. load fills cellTexts_ with the file's shown values, edit changes one of
// them, and the cellTexts hook hands them to RunBatch, so a test calls edit only after load.
class BatchConfigurationTest : public WorkflowTest {
protected:
    BatchLoad load(const QString& fixture) {
        // An unreadable fixture fails the test and returns an empty BatchLoad, so the later steps
        // see no shown registers.
        const std::optional<ConfigurationValues> file = ReadConfiguration(batchFixture(fixture), {});
        EXPECT_TRUE(file) << fixture.toStdString();
        if (!file)
            return {};
        BatchLoad loaded = LoadBatchConfiguration(file->Registers, file->Values);
        // The cells are rebuilt from scratch for each load, one per screen row and in row order;
        // edit relies on that order being the order of ShownBatchRegisters.
        cellTexts_.clear();
        for (const BatchGridRow& row : loaded.ScreenRows)
            cellTexts_.append(row.Value);
        return loaded;
    }

    // Sets the text of a shown register's cell, as the user edits it.
    void edit(const BatchLoad& loaded, const QString& uniqueIdentifier, const QString& text) {
        // The row is the register's position among the shown registers. A register that is not
        // shown gives -1 and fails the assertion, which returns from edit before the list is
        // indexed.
        const qsizetype row = IdentifiersOf(loaded.State.ShownBatchRegisters).indexOf(uniqueIdentifier);
        ASSERT_GE(row, 0) << uniqueIdentifier.toStdString();
        cellTexts_[row] = text;
    }

    // Hooks that answer the address prompt from the list (then cancel), say
    // yes to the next instrument, record the suggestions and the pauses.
    BatchHooks hooks(QStringList addresses) {
        BatchHooks batch;
        // mutable lets each call take the first remaining address from the lambda's own copy of
        // the list, so successive prompts get the addresses in order; once the list is empty the
        // prompt is cancelled. Every suggestion is recorded first, including the one that is
        // cancelled.
        batch.askAddress = [this, addresses](const QString& suggestion) mutable -> std::optional<QString> {
            suggestions_.append(suggestion);
            if (addresses.isEmpty())
                return std::nullopt;
            return addresses.takeFirst();
        };
        // Always continues, so the batch ends only through a cancelled address prompt or a
        // failure.
        batch.askNextInstrument = [] { return true; };
        // The list is read when RunBatch asks, so edits made after hooks() was called are still
        // seen.
        batch.cellTexts = [this] { return cellTexts_; };
        // The pauses are recorded instead of waited out, which keeps the tests fast.
        batch.pause = [this](int milliseconds) { pauses_.append(milliseconds); };
        return batch;
    }

    // The register writes the simulator reported ("write ADDR=VALUE" and
    // "address N"), other lines left out.
    static QStringList writes(SimulatorProcess& simulator) {
        QStringList lines;
        for (const QString& line : simulator.reportLines())
            if (line.startsWith(QLatin1String("write ")) || line.startsWith(QLatin1String("address ")))
                lines.append(line);
        return lines;
    }

    QStringList cellTexts_;
    QStringList suggestions_;
    QList<int> pauses_;
};

// What the KB-170 receives for configuration_kb170.cfg: the preparatory
// registers (HR_TYPE 1 then 4, HR_UNIT, the output limits), the
// configuration with the virtual register's components, the address.
const QStringList PreparatoryWrites = {"write 10=1",    "write 10=4", "write 11=1",   "write 12=0",
                                       "write 13=1000", "write 14=0", "write 15=1000"};
// Register 30 (the address) is absent here; it is written separately, after these. The trailing
// 18=40 and 16=250 are VR_TOTAL's components, matching its shown value 2500040. For one
// instrument, 7 preparatory writes plus these 12 plus the address write count 20.
const QStringList ConfigurationWrites = {"write 10=4", "write 11=1",    "write 12=100", "write 13=900",
                                         "write 14=5", "write 15=950",  "write 16=250", "write 18=40",
                                         "write 19=0", "write 40=2468", "write 18=40",  "write 16=250"};

// Only address, count and result are compared; other report fields are ignored.
bool sameReport(const BatchInstrumentReport& report, int address, int written, BatchInstrumentResult result) {
    return report.address == address && report.registersWritten == written && report.result == result;
}

} // namespace

TEST_F(BatchConfigurationTest, LoadingShowsTheWritableRegistersOfTheFileWithTheFileValues) {
    const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
    // HR_RATE is writable only in mode 1 (the file says 0); HR_READ and the
    // identification never; HR_GONE is no register any more.
    EXPECT_EQ(IdentifiersOf(loaded.State.ShownBatchRegisters),
              (QStringList{"HR_TYPE", "HR_UNIT", "HR_OULL", "HR_OUHL", "HR_OULL2", "HR_OUHL2", "HR_SETP",
                           "HR_SPAN", "HR_MODE", "HR_ADDR", "HR_PASS", "VR_TOTAL"}));
    // A name the registers no longer define still has its file value kept.
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_GONE")), 12) << "kept in the value tables";
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_RATE")), 7);
    // The file's HR_PASS becomes both the batch's access password and the device password.
    EXPECT_EQ(loaded.State.BatchAccessPassword, QStringLiteral("2468"));
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("2468"));
    EXPECT_TRUE(loaded.RelatedRegisters.isEmpty());

    ASSERT_EQ(loaded.ScreenRows.size(), loaded.State.ShownBatchRegisters.size());
    // Rows follow ShownBatchRegisters, so index 1 is HR_UNIT, 6 is HR_SETP, 10 is HR_PASS and 11
    // is VR_TOTAL.
    const BatchGridRow& unit = loaded.ScreenRows[1];
    EXPECT_EQ(unit.Name, QStringLiteral("UNIT"));
    EXPECT_EQ(unit.Value, QStringLiteral("Fahrenheit"));
    // The unit is chosen from the pick list rather than typed, hence read-only text.
    EXPECT_TRUE(unit.ReadOnly);
    EXPECT_EQ(unit.PickList, (QStringList{"Celsius", "Fahrenheit"}));
    const BatchGridRow& setPoint = loaded.ScreenRows[6];
    EXPECT_EQ(setPoint.Name, QStringLiteral("SETP"));
    EXPECT_EQ(setPoint.Value, QStringLiteral("250"));
    EXPECT_FALSE(setPoint.ReadOnly);
    // The password cell is masked, while the value kept in the state stays 2468.
    EXPECT_EQ(loaded.ScreenRows[10].Value, QStringLiteral("****"));
    EXPECT_EQ(loaded.ScreenRows[11].Value, QStringLiteral("2500040"));
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(logMessages().isEmpty()) << "nothing is read from the instrument";
}

TEST_F(BatchConfigurationTest, RelatedRegistersAreThoseTheFileDependsOnButLacks) {
    const QString fileName = scratch(QStringLiteral("limits.cfg"));
    // The file sets HR_MODE 1, which makes HR_RATE writable, and gives the lower output limit
    // without the upper one.
    writeFile(fileName, "[DEVICE]\nID=170\nFIRMWARE=140\nHARDWARE=20\nVERSION=3\n"
                        "[REGISTERS]\nHR_OULL=10\nHR_RATE=3\nHR_MODE=1\n");
    const std::optional<ConfigurationValues> file = ReadConfiguration(fileName, {});
    ASSERT_TRUE(file);
    const BatchLoad loaded = LoadBatchConfiguration(file->Registers, file->Values);
    EXPECT_EQ(IdentifiersOf(loaded.State.ShownBatchRegisters), (QStringList{"HR_OULL", "HR_RATE", "HR_MODE"}))
        << "HR_RATE is writable under the file's mode 1";
    EXPECT_EQ(IdentifiersOf(loaded.RelatedRegisters), QStringList{"HR_OUHL"});
    ASSERT_EQ(loaded.RelatedRows.size(), 1);
    // HR_OUHL has no value in the file, so its row is empty.
    EXPECT_EQ(loaded.RelatedRows[0].Value, QString()) << "an unknown value shows empty";
}

TEST_F(BatchConfigurationTest, EditedCellsBecomeRawValuesOrUnknown) {
    const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
    edit(loaded, QStringLiteral("HR_UNIT"), QStringLiteral("celsius"));
    edit(loaded, QStringLiteral("HR_SETP"), QStringLiteral("12.5"));
    QStringList cells = cellTexts_;
    // With the last cell removed, BatchEditedValues still returns one value per shown register and
    // gives UnknownValue where no cell exists.
    cells.removeLast(); // VR_TOTAL has no cell
    const QList<qint64> values = BatchEditedValues(loaded.State, cells);
    ASSERT_EQ(values.size(), loaded.State.ShownBatchRegisters.size());
    EXPECT_EQ(values[0], 4);
    // "celsius" matches the pick-list entry Celsius regardless of case and becomes its raw value
    // 0.
    EXPECT_EQ(values[1], 0) << "a representation in any letter case";
    EXPECT_EQ(values[6], UnknownValue) << "not an integer";
    // The mask is turned back into the file's password rather than parsed.
    EXPECT_EQ(values[10], 2468) << "**** stands for the file's password";
    EXPECT_EQ(values[11], UnknownValue) << "no cell";
}

TEST_F(BatchConfigurationTest, WritesThePreparatoryRegistersThenTheConfigurationThenTheAddress) {
    SimulatorProcess& instrument = startSimulator();
    const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
    // One address and then a cancel, so exactly one instrument is configured.
    const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, hooks({"5"}));

    // The file's own address (9) is not written: the new address comes last.
    EXPECT_EQ(writes(instrument),
              PreparatoryWrites + ConfigurationWrites + QStringList({"write 30=5", "address 5"}));
    // One 50 ms pause follows each preparatory write, and none follows the configuration writes.
    EXPECT_EQ(pauses_, QList<int>(PreparatoryWrites.size(), 50));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(sameReport(reports[0], 5, 20, BatchInstrumentResult::Configured));
    // "1" is the connection address offered first; after address 5 the next suggestion is 6, and
    // that prompt is cancelled.
    EXPECT_EQ(suggestions_, (QStringList{"1", "6"}));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_ADDR")), 5);
}

TEST_F(BatchConfigurationTest, TypeOneIsPrecededByZeroAndAnyOtherTypeByOne) {
    // The preparatory HR_TYPE write is 0 when the target type is 1, and 1 for any other type; only
    // the first two writes are compared.
    const struct {
        const char* cell;
        QStringList writes;
    } cases[] = {
        {"1", {"write 10=0", "write 10=1"}},
        {"0", {"write 10=1", "write 10=0"}},
        {"7", {"write 10=1", "write 10=7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // Each case starts its own simulator, so its report begins empty.
        SimulatorProcess& instrument = startSimulator();
        const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
        edit(loaded, QStringLiteral("HR_TYPE"), QString::fromLatin1(c.cell));
        RunBatch(loaded.State, hooks({"5"}));
        EXPECT_EQ(writes(instrument).mid(0, 2), c.writes);
    }
}

TEST_F(BatchConfigurationTest, AFileWithoutPreparatoryRegistersWritesTheConfigurationAndTheAddress) {
    SimulatorProcess& instrument = startSimulator();
    const BatchLoad loaded = load(QStringLiteral("without_preparatory.cfg"));
    const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, hooks({"17"}));
    EXPECT_EQ(writes(instrument),
              (QStringList{"write 16=321", "write 18=12", "write 40=2468", "write 30=17", "address 17"}));
    // No preparatory registers means no pauses at all.
    EXPECT_TRUE(pauses_.isEmpty());
    ASSERT_EQ(reports.size(), 1);
    // 3 configuration writes plus the address write count 4.
    EXPECT_TRUE(sameReport(reports[0], 17, 4, BatchInstrumentResult::Configured));
}

TEST_F(BatchConfigurationTest, EachInstrumentGetsTheNextAddressAndTheSuggestionFollows) {
    // Two instruments, both at address 1 when connected: the second is
    // plugged in while the user answers the next-instrument question.
    SimulatorProcess& first = startSimulator();
    // The second instrument uses the same description and extension address on an ephemeral local
    // TCP port; an empty endpoint means it did not start.
    SimulatorProcess second({QStringLiteral("--description"),
                             batchFixture(QStringLiteral("batch_instrument.kdd")),
                             QStringLiteral("--extension-address"), QString::number(BatchExtensionAddress),
                             QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    ASSERT_FALSE(second.endpoint().isEmpty());
    const BatchLoad loaded = load(QStringLiteral("without_preparatory.cfg"));
    BatchHooks batch = hooks({"5", "9"});
    // Switching simulators inside the next-instrument hook makes the second turn connect to the
    // second instrument.
    batch.askNextInstrument = [&] {
        useSimulator(second);
        return true;
    };
    const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, batch);

    // Each suggestion is one above the address just given (5 → 6, 9 → 10); the third prompt is
    // cancelled.
    EXPECT_EQ(suggestions_, (QStringList{"1", "6", "10"}));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(sameReport(reports[0], 5, 4, BatchInstrumentResult::Configured));
    EXPECT_TRUE(sameReport(reports[1], 9, 4, BatchInstrumentResult::Configured));
    // mid(3) skips the three configuration writes, leaving each instrument's address writes.
    EXPECT_EQ(writes(first).mid(3), (QStringList{"write 30=5", "address 5"}));
    EXPECT_EQ(writes(second).mid(3), (QStringList{"write 30=9", "address 9"}));
}

TEST_F(BatchConfigurationTest, AnInstrumentStillAtItsOldPlaceIsNotReachedAtTheConnectionAddress) {
    // The same simulator twice: after its first turn it answers at 5 only.
    SimulatorProcess& instrument = startSimulator();
    const BatchLoad loaded = load(QStringLiteral("without_preparatory.cfg"));
    const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, hooks({"5", "6"}));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(sameReport(reports[1], 6, 0, BatchInstrumentResult::PasswordFailed));
    EXPECT_EQ(messages_, QStringList{PasswordReadErrorMessage});
    EXPECT_TRUE(logMessages().contains(PasswordReadErrorMessage));
    // 5 = 3 configuration writes, "write 30=5" and "address 5", all from the first turn.
    EXPECT_EQ(writes(instrument).size(), 5) << "only the first turn wrote";
}

TEST_F(BatchConfigurationTest, AnAddressOutside1To255OrCancelEndsTheBatchSilently) {
    SimulatorProcess& instrument = startSimulator();
    const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
    // 0 and 256 fall outside 1 to 255; "x", an empty text and "1.5" are not integers. Each ends
    // the batch with no report.
    for (const QString& typed : {QStringLiteral("0"), QStringLiteral("256"), QStringLiteral("x"), QString(),
                                 QStringLiteral("1.5")}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_TRUE(RunBatch(loaded.State, hooks({typed})).isEmpty());
    }
    // An empty address list cancels the first prompt.
    EXPECT_TRUE(RunBatch(loaded.State, hooks({})).isEmpty()) << "cancelled";
    EXPECT_TRUE(writes(instrument).isEmpty());
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(BatchConfigurationTest, APasswordMismatchAsksAndTheTypedPasswordStays) {
    // The instrument's password 1111 differs from the file's 2468.
    SimulatorProcess& instrument = startSimulator({QStringLiteral("--password"), QStringLiteral("1111")});
    const BatchLoad loaded = load(QStringLiteral("without_preparatory.cfg"));
    BatchHooks batch = hooks({"5"});
    int asked = 0;
    // The first answer is wrong and the second is right, so the prompt comes twice.
    batch.askPassword = [&]() -> std::optional<QString> {
        ++asked;
        return asked == 1 ? QStringLiteral("1112") : QStringLiteral("1111");
    };
    const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, batch);
    EXPECT_EQ(asked, 2);
    // The accepted typed password replaces the file's as the device password.
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("1111"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].result, BatchInstrumentResult::Configured);
    EXPECT_EQ(writes(instrument).size(), 5);
}

TEST_F(BatchConfigurationTest, APasswordMismatchWithoutAnAnswerWritesNothing) {
    SimulatorProcess& instrument = startSimulator({QStringLiteral("--password"), QStringLiteral("1111")});
    const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
    BatchHooks cancelled = hooks({"5"});
    // A cancelled password prompt and hooks that never set askPassword end the same way: no
    // writes, PasswordFailed and no message.
    cancelled.askPassword = [] { return std::nullopt; };
    for (const BatchHooks& batch : {cancelled, hooks({"5"})}) {
        const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, batch);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(sameReport(reports[0], 5, 0, BatchInstrumentResult::PasswordFailed));
    }
    EXPECT_TRUE(writes(instrument).isEmpty());
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(BatchConfigurationTest, AValueOutOfRangeStopsAfterThePreparatoryWrites) {
    const struct {
        const char* cell;
        QString message;
    } cases[] = {
        {"600", text(70).replace("[PARAM]", "SETP (HR_SETP)").replace("[VALUE]", "600")},
        {"abc", text(71).replace("[PARAM]", "SETP (HR_SETP)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        messages_.clear();
        SimulatorProcess& instrument = startSimulator();
        const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
        edit(loaded, QStringLiteral("HR_SETP"), QString::fromLatin1(c.cell));
        const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, hooks({"5", "6"}));

        // The rejection message comes first and text(1217) follows it; text(1217) is also the last
        // logged line.
        EXPECT_EQ(messages_, (QStringList{c.message, text(1217)}));
        EXPECT_TRUE(logMessages().contains(c.message));
        EXPECT_EQ(logMessages().back(), text(1217));
        // The value is rejected only after the preparatory writes, which have already reached the
        // instrument.
        EXPECT_EQ(writes(instrument), PreparatoryWrites) << "the preparatory writes stay";
        ASSERT_EQ(reports.size(), 1) << "the batch ends";
        // The 7 counted writes are the preparatory ones; the batch ends here, so the second
        // address, "6", is never used.
        EXPECT_TRUE(sameReport(reports[0], 5, 7, BatchInstrumentResult::ValueRejected));
    }
}

TEST_F(BatchConfigurationTest, AFailedWriteIsReportedEvenWhenMessagesAreSwitchedOff) {
    // Register 12 (HR_OULL) fails: its preparatory write is reported and the
    // batch goes on; the configuration write then fails and the address stays.
    SetShowMessages(false);
    // The simulator fails every write to register 12, which HR_OULL writes in both phases.
    SimulatorProcess& instrument = startSimulator({QStringLiteral("--exception-at"), QStringLiteral("12")});
    const BatchLoad loaded = load(QStringLiteral("configuration_kb170.cfg"));
    const QList<BatchInstrumentReport> reports = RunBatch(loaded.State, hooks({"5"}));

    // text(68) appears once for the failed preparatory 12=0 and once for the failed configuration
    // 12=100, then text(1217) ends the turn.
    EXPECT_EQ(messages_, (QStringList{text(68), text(68), text(1217)}));
    const QStringList written = writes(instrument);
    EXPECT_TRUE(written.contains(QStringLiteral("write 13=1000")))
        << "the batch went on after the failed write";
    EXPECT_FALSE(written.contains(QStringLiteral("address 5")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(sameReport(reports[0], 5, 6, BatchInstrumentResult::WriteFailed));
}
