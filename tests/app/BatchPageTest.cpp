// The batch page in the main window: opening a configuration file (texts 117
// and 118), what the grid shows, and the batch run from the Write button
// against the simulated instrument over loopback TCP, with its TDialogs
// answered by the test.
#include "WindowTestSupport.h"

#include "DDialog.h"
#include "DeviceReader.h"
#include "FBatch.h"
#include "FFeatures.h"
#include "PValueGrid.h"
#include "Recognition.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "SimulatorProcess.h"
#include "Translation.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace {

// The description served by the simulator and installed as the current device, so both sides
// agree.
const QString BatchDescription = QStringLiteral(VANTREL_FIXTURES_DIR "/batch/batch_instrument.kdd");

QString batchFixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/batch/") + name;
}

// What a TDialog showed, and how the test answered it.
struct DialogSeen {
    QString caption;
    QString message;
    QString label;
    QString input;
    bool hasField = false;
    QString positive;
    QString negative;
};

// Answers are consumed in order, one per dialog. When the queue is empty, the runner rejects the
// dialog.
struct DialogAnswer {
    bool accept = true;
    QString input; // typed into the field when it is shown
};

class BatchPageTest : public WindowTest {
protected:
    // The dialog runner is cleared first, because its lambda captures `this`. The simulator is
    // stopped before the window test tears down.
    void TearDown() override {
        SetDialogRunner({});
        simulator_.reset();
        WindowTest::TearDown();
    }

    // The window with the KB-170 as the recognised device; with a simulated
    // KB-170 (and extra arguments) when asked.
    void start(bool withInstrument = false, const QStringList& extra = {}) {
        // Port 0 lets the simulator choose a free port. The extension address 512 matches the one
        // set on the device at 546.
        if (withInstrument) {
            simulator_ = std::make_unique<SimulatorProcess>(QStringList{"--description", BatchDescription,
                                                                        "--extension-address", "512", "--tcp",
                                                                        "127.0.0.1:0"} +
                                                            extra);
            // ASSERT in a void helper returns only from start; the test continues without the
            // window set up.
            ASSERT_FALSE(simulator_->endpoint().isEmpty()) << simulator_->errors().toStdString();
        }
        startWindow();
        // Without a simulator, a loopback address and a fixed port are used and nothing is
        // expected to answer.
        useTcp(withInstrument ? simulator_->host() : QStringLiteral("127.0.0.1"),
               withInstrument ? simulator_->port() : 9);
        // The recognition state is set directly, so the window treats the KB-170 as connected
        // without recognising it over the line.
        Device device = readDeviceDescription(BatchDescription);
        device.ExtensionAddress = 512;
        SetCurrentDevice(device);
        DeviceRecognised = true;
        RecognisedDeviceIdentifier = 170;

        AppPrompts prompts;
        prompts.message = [this](QWidget*, const QString& message) { messages_ << message; };
        // The open-file prompt checks that a cfg file is asked for and returns whatever open()
        // stored.
        prompts.openFileName = [this](QWidget*, const QString& suffix) {
            EXPECT_EQ(suffix, QStringLiteral("cfg"));
            return fileToOpen_;
        };
        // Version warnings are recorded and answered with versionAnswer_, which tests switch
        // between Cancel and Ok.
        prompts.warningOkCancel = [this](QWidget*, const QString& message) {
            warnings_ << message;
            return versionAnswer_;
        };
        SetAppPrompts(prompts);
        // Every dialog is recorded before it is answered, including those left unanswered. Input
        // is typed only when the field is visible, so a queued input for a dialog without a field
        // is ignored.
        SetDialogRunner([this](QDialog& shown) {
            auto* dialog = qobject_cast<TDialog*>(&shown);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            dialogs_.append({dialog->windowTitle(), dialog->LabelText->toPlainText(),
                             dialog->LabelEdit->text(), dialog->InputText(), !dialog->EditInput->isHidden(),
                             dialog->ButtonPositive->text(), dialog->ButtonNegative->text()});
            if (answers_.isEmpty())
                return int(QDialog::Rejected);
            const DialogAnswer answer = answers_.takeFirst();
            if (!dialog->EditInput->isHidden())
                dialog->SetInputText(answer.input);
            return int(answer.accept ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    // The file name must be set before BatchClicked, because the open prompt returns it
    // synchronously.
    void open(const QString& fixture) {
        fileToOpen_ = batchFixture(fixture);
        window_->BatchClicked();
    }

    TFrameBatch* page() const { return qobject_cast<TFrameBatch*>(window_->CurrentPage); }

    void write() {
        TContainerFeatures* container = window_->FeaturesContainer();
        ASSERT_NE(container, nullptr);
        QTest::mouseClick(container->FeaturesBar->ButtonWrite, Qt::LeftButton);
    }

    // Only write and address lines are kept from the simulator report, so tests compare the
    // configuration traffic alone.
    QStringList writes() {
        QStringList lines;
        for (const QString& line : simulator_->reportLines())
            if (line.startsWith(QLatin1String("write ")) || line.startsWith(QLatin1String("address ")))
                lines.append(line);
        return lines;
    }

    std::unique_ptr<SimulatorProcess> simulator_;
    QString fileToOpen_;
    PromptAnswer versionAnswer_ = PromptAnswer::Ok;
    QStringList warnings_;
    QList<DialogSeen> dialogs_;
    QList<DialogAnswer> answers_;
};

} // namespace

TEST_F(BatchPageTest, ShowsTheWritableRegistersOfTheFile) {
    start();
    open(QStringLiteral("configuration_kb170.cfg"));
    TFrameBatch* batch = page();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(window_->PageKind, PageBatch);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    EXPECT_TRUE(warnings_.isEmpty());

    // Twelve registers give thirteen rows, because row 0 is the title row.
    ASSERT_EQ(batch->ShownBatchRegisters.size(), 12);
    ASSERT_EQ(batch->EditorScreen->rowCount(), 13) << "a title row above the registers";
    EXPECT_EQ(batch->EditorScreen->Key(0), text(10));
    EXPECT_EQ(batch->EditorScreen->Value(0), text(11));
    EXPECT_EQ(batch->EditorScreen->Strings().mid(0, 3),
              (QStringList{"TYPE=4", "UNIT=Fahrenheit", "OULL=100"}));
    // Row 11 shows asterisks, while the file's password 2468 is kept in BatchAccessPassword and
    // the device password.
    EXPECT_EQ(batch->EditorScreen->Value(11), QStringLiteral("****"));
    EXPECT_EQ(batch->BatchAccessPassword, QStringLiteral("2468"));
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("2468"));
    EXPECT_TRUE(batch->EditorScreen->ItemProps(2)->IsPickList);
    EXPECT_FALSE(batch->EditorScreen->Strings().join(' ').contains(QStringLiteral("RATE=")))
        << "not writable in the file's mode";

    EXPECT_EQ(batch->GroupScreenRegisters->title(), text(9));
    EXPECT_EQ(batch->GroupRelatedRegisters->title(), text(12));
    EXPECT_EQ(batch->GroupDescription->title(), text(8));
    EXPECT_TRUE(batch->PanelRelatedRegisters->isHidden());
    EXPECT_TRUE(window_->FeaturesContainer()->FeaturesBar->ButtonWrite->isEnabled());

    // Choosing a name moves to its value and describes the parameter.
    batch->EditorScreen->setCurrentCell(7, 0);
    EXPECT_EQ(batch->EditorScreen->currentColumn(), 1);
    const QString details = batch->EditDescription->toPlainText();
    EXPECT_TRUE(details.startsWith(QStringLiteral("SETP\n\nHR_SETP\n\n"))) << details.toStdString();
    EXPECT_TRUE(details.contains(text(20)));

    // The panel sizes depend on the window state: 600 by 200 when maximised, 200 by 100 otherwise.
    window_->setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_EQ(batch->PanelDescription->width(), 600);
    EXPECT_EQ(batch->PanelRelatedRegisters->height(), 200);
    window_->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(batch->PanelDescription->width(), 200);
    EXPECT_EQ(batch->PanelRelatedRegisters->height(), 100);

    // Leaving the page forgets the file's values.
    QTest::mouseClick(window_->FeaturesContainer()->FeaturesBar->ButtonStart, Qt::LeftButton);
    EXPECT_TRUE(CurrentValues().empty());
}

TEST_F(BatchPageTest, AFileOfAnotherDeviceIsRefusedWithText117) {
    start();
    // Each bad file gives text 117 exactly once and leaves the start page showing.
    for (const char* name : {"other_device.cfg", "not_an_ini_file.cfg", "no_sections.cfg"}) {
        SCOPED_TRACE(name);
        messages_.clear();
        open(QString::fromLatin1(name));
        EXPECT_EQ(messages_, QStringList{text(117)});
        EXPECT_EQ(page(), nullptr);
        EXPECT_NE(window_->StartPage(), nullptr) << "the start page stays";
    }
    EXPECT_TRUE(warnings_.isEmpty());
}

// Cancelling the version warning opens nothing; accepting it opens a page with two registers.
TEST_F(BatchPageTest, AnotherDescriptionVersionOpensOnlyAfterOk) {
    start();
    versionAnswer_ = PromptAnswer::Cancel;
    open(QStringLiteral("other_version.cfg"));
    EXPECT_EQ(warnings_, QStringList{text(118)});
    EXPECT_EQ(page(), nullptr);

    versionAnswer_ = PromptAnswer::Ok;
    open(QStringLiteral("other_version.cfg"));
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->ShownBatchRegisters.size(), 2);
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(BatchPageTest, TheWriteButtonConfiguresTheInstrumentAndOffersTheNextOne) {
    start(true);
    open(QStringLiteral("configuration_kb170.cfg"));
    ASSERT_NE(page(), nullptr);
    // The first answer gives address 5; the second declines the next instrument.
    answers_ = {{true, QStringLiteral("5")}, {false, {}}};
    write();

    ASSERT_EQ(dialogs_.size(), 2);
    const DialogSeen& address = dialogs_[0];
    EXPECT_EQ(address.caption, text(46));
    EXPECT_EQ(address.message, text(90));
    EXPECT_EQ(address.label, text(15));
    // The address dialog proposes 1 before the test types 5.
    EXPECT_EQ(address.input, QStringLiteral("1"));
    EXPECT_TRUE(address.hasField);
    EXPECT_EQ(address.positive, text(36));
    EXPECT_EQ(address.negative, text(37));
    const DialogSeen& next = dialogs_[1];
    EXPECT_EQ(next.caption, text(6));
    EXPECT_EQ(next.message, text(91));
    EXPECT_FALSE(next.hasField);
    EXPECT_EQ(next.positive, text(21));
    EXPECT_EQ(next.negative, text(19));

    const QStringList written = writes();
    ASSERT_FALSE(written.isEmpty());
    // The batch begins by writing 10=1 and then 10=4, and the address change to 5 is the last
    // write.
    EXPECT_EQ(written.mid(0, 2), (QStringList{"write 10=1", "write 10=4"}));
    EXPECT_EQ(written.back(), QStringLiteral("address 5"));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    EXPECT_TRUE(page()->MemoLog->toPlainText().contains(text(102)));
    ASSERT_EQ(page()->LastBatchReports.size(), 1);
    EXPECT_EQ(page()->LastBatchReports[0].result, BatchInstrumentResult::Configured);
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
}

TEST_F(BatchPageTest, AnEditOutOfRangeStopsTheBatchWithTexts70And1217) {
    start(true);
    open(QStringLiteral("configuration_kb170.cfg"));
    ASSERT_NE(page(), nullptr);
    ASSERT_EQ(page()->EditorScreen->Key(7), QStringLiteral("SETP"));
    page()->EditorScreen->item(7, 1)->setText(QStringLiteral("600"));
    // Two answers are queued, but the out-of-range value stops the batch after the address dialog,
    // so only one is used.
    answers_ = {{true, QStringLiteral("5")}, {true, {}}};
    write();

    // Text 70 has its [PARAM] and [VALUE] placeholders filled with the register names and the
    // edited value.
    const QString outOfRange = text(70).replace("[PARAM]", "SETP (HR_SETP)").replace("[VALUE]", "600");
    EXPECT_EQ(messages_, (QStringList{outOfRange, text(1217)}));
    const QString log = page()->MemoLog->toPlainText();
    EXPECT_TRUE(log.contains(outOfRange));
    EXPECT_TRUE(log.contains(text(1217)));
    // Only the separator line of each write starts with a line break.
    const QString withoutSeparators = log.trimmed().replace(QStringLiteral("\n\n-"), QStringLiteral("\n-"));
    EXPECT_FALSE(withoutSeparators.contains(QStringLiteral("\n\n"))) << log.toStdString();
    EXPECT_EQ(dialogs_.size(), 1) << "no next instrument";
    // The checks confirm that 600 was never written to register 16.
    EXPECT_FALSE(writes().contains(QStringLiteral("write 16=600")));

    // The edit is read anew for the next batch.
    page()->EditorScreen->item(7, 1)->setText(QStringLiteral("300"));
    // Index 6 corresponds to grid row 7, because the title row shifts the rows by one.
    EXPECT_EQ(page()->BatchEditedValues()[6], 300);
}

TEST_F(BatchPageTest, APasswordMismatchAsksForThePassword) {
    // The simulator expects password 1111, which differs from the file's, so the batch has to ask
    // for it.
    start(true, {"--password", "1111"});
    open(QStringLiteral("without_preparatory.cfg"));
    ASSERT_NE(page(), nullptr);
    // The answers are address 9, the password 1111 for the prompt of text 116, and then no next
    // instrument.
    answers_ = {{true, QStringLiteral("9")}, {true, QStringLiteral("1111")}, {false, {}}};
    write();

    ASSERT_EQ(dialogs_.size(), 3);
    EXPECT_EQ(dialogs_[1].caption, text(6));
    EXPECT_EQ(dialogs_[1].message, text(116));
    EXPECT_EQ(dialogs_[1].label, text(61));
    EXPECT_TRUE(dialogs_[1].hasField);
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("1111"));
    EXPECT_EQ(writes().back(), QStringLiteral("address 9"));
}

// Each write gets one answer: the first rejects the address dialog, and the second accepts 256,
// which the page refuses.
TEST_F(BatchPageTest, ACancelledOrInvalidAddressWritesNothing) {
    start(true);
    open(QStringLiteral("configuration_kb170.cfg"));
    ASSERT_NE(page(), nullptr);
    answers_ = {{false, QStringLiteral("5")}};
    write();
    answers_ = {{true, QStringLiteral("256")}};
    write();
    EXPECT_EQ(dialogs_.size(), 2);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(messages_.isEmpty());
}
