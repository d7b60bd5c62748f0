// The configuration page in the window, against the simulated instrument
// over loopback TCP: opened through the tool bar after a recognition, its
// category panels, grids and description, screens chosen in the trees,
// pick lists and typed edits that redraw the screen, the immediate write of
// the decimal point with the password prompt, the Write button with its
// confirmations, a write that fails, monitoring, and the questions asked
// when the page is left. Dialogs are answered through the dialog runner.
#include "WindowTestSupport.h"

#include "AppPrompts.h"
#include "ConfigurationPage.h"
#include "DDialog.h"
#include "FConfiguration.h"
#include "FFeatures.h"
#include "PCategoryPanels.h"
#include "PValueGrid.h"
#include "Recognition.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "SimulatorProcess.h"
#include "SpecialFont.h"
#include "Translation.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>

using namespace std::chrono_literals;

namespace {

// What a TDialog showed when it was run.
struct DialogSeen {
    // The texts that the runner read off a TDialog at the moment it was run.
    QString caption;
    QString message;
    QString fieldLabel;
    // True when the input field was not hidden, that is, when the dialog asked for typed input
    // such as the password.
    bool withField = false;
    QString positive;
    QString negative;
};

using DialogAnswer = std::function<int(TDialog& dialog)>;

// Fills the input field before accepting, so the code that ran the dialog reads this text: the
// password test stores "1234" this way.
DialogAnswer accept(const QString& input = {}) {
    return [input](TDialog& dialog) {
        dialog.EditInput->setText(input);
        return int(QDialog::Accepted);
    };
}

// Rejects without touching the dialog.
DialogAnswer decline() {
    return [](TDialog&) { return int(QDialog::Rejected); };
}

// Waits, letting the window's messages run, until the condition holds.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 3s) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QTest::qWait(10);
    }
    return true;
}

class ConfigurationPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Page state is reset before the data is added, so nothing left by an earlier test carries
        // over.
        ConfigurationPage::ResetForTesting();
        addPageData();
        // Every dialog the program runs comes here instead of showing: a TDialog is recorded and
        // answered with the next queued answer, while any other dialog, or a TDialog with no
        // answer left, is rejected.
        SetDialogRunner([this](QDialog& dialog) {
            auto* asked = qobject_cast<TDialog*>(&dialog);
            if (!asked)
                return int(QDialog::Rejected);
            dialogs_.push_back({asked->windowTitle(), asked->LabelText->toPlainText(),
                                asked->LabelEdit->text(), !asked->EditInput->isHidden(),
                                asked->ButtonPositive->text(), asked->ButtonNegative->text()});
            if (answers_.empty())
                return int(QDialog::Rejected);
            // Answers are used in order, one per dialog, so a test queues them in the order the
            // questions are asked.
            const DialogAnswer answer = answers_.front();
            answers_.pop_front();
            return answer(*asked);
        });
    }

    void TearDown() override {
        // The window is closed before the simulator it talks to is stopped, and the hooks and page
        // state are cleared before the base teardown.
        window_.reset();
        simulator_.reset();
        SetDialogRunner({});
        ConfigurationPage::ResetForTesting();
        WindowTest::TearDown();
    }

    // The KV-190 test instrument beside the bundled descriptions, the
    // private-code addresses and the shipped fonts.
    void addPageData() {
        const QString built = QStringLiteral(VANTREL_OUTPUT_DIR);
        QDir data(dataFolder());
        // Copies the two fixture files of model 190 into the data folder's descriptors; the
        // results of the copies are not checked.
        for (const char* name : {"typed_visibility_input.kdd", "typed_visibility_input.kid"})
            QFile::copy(QStringLiteral(VANTREL_FIXTURES_DIR "/configuration_page/") + QLatin1String(name),
                        data.filePath(QStringLiteral("descriptors/")) + QLatin1String(name));
        QFile bundled(built + QStringLiteral("/extensions.ini"));
        QFile extensions(data.filePath(QStringLiteral("extensions.ini")));
        ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
        ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
        // The bundled extensions are kept and one entry for model 190 is appended; the newline
        // before it keeps the entry on its own line even if the bundled file does not end with
        // one.
        extensions.write(bundled.readAll() + "\n190 = 4798\n");
        // The shipped fonts are linked, not copied.
        QFile::link(built + QStringLiteral("/fonts"), data.filePath(QStringLiteral("fonts")));
    }

    // Starts a simulated instrument of the model, recognises it and opens
    // the configuration page with the tool bar's configure button.
    void openPage(int model, const QStringList& extra = {}) {
        // The simulator is asked for TCP port 0, and the host and port it actually uses are read
        // back below.
        simulator_ = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("--device-id"), QString::number(model), QStringLiteral("--data-dir"),
                        dataFolder(), QStringLiteral("--tcp"), QStringLiteral("0")} +
            extra);
        // An empty endpoint means the simulator did not start, and its errors are shown.
        ASSERT_FALSE(simulator_->endpoint().isEmpty()) << simulator_->errors().toStdString();
        startWindow();
        useTcp(simulator_->host(), simulator_->port());
        // Recognition must identify the simulated model before the configure button can open its
        // page.
        window_->ShowRecognitionPage();
        ASSERT_TRUE(DeviceRecognised);
        ASSERT_EQ(RecognisedDeviceIdentifier, model);
        QTest::mouseClick(toolBar()->ButtonConfigurate, Qt::LeftButton);
        ASSERT_NE(page(), nullptr);
        // Drops the lines reported while the page opened, so writes() sees only what a test causes
        // afterwards.
        simulator_->reportLines(0ms);
    }

    // Null whenever the current page is not a configuration page.
    TFrameConfiguration* page() const { return qobject_cast<TFrameConfiguration*>(window_->CurrentPage); }
    TFrameFeatures* toolBar() const { return window_->FeaturesContainer()->FeaturesBar; }
    TValueGrid* screenGrid() const { return page()->EditorScreen; }

    // Starts at row 1 because row 0 is the title row, which has no item properties.
    QStringList keys(TValueGrid* grid) const {
        QStringList names;
        for (int row = 1; row < grid->rowCount(); ++row)
            names << grid->Key(row);
        return names;
    }

    // Returns -1 when no row has the mnemonic.
    int gridRow(const QString& mnemonic) const {
        for (int row = 1; row < screenGrid()->rowCount(); ++row)
            if (screenGrid()->Key(row) == mnemonic)
                return row;
        return -1;
    }

    QString screenValue(const QString& mnemonic) const { return screenGrid()->Value(gridRow(mnemonic)); }

    // Opens the value cell's editor as a click on the selected cell does.
    QWidget* openEditor(const QString& mnemonic) {
        const int row = gridRow(mnemonic);
        EXPECT_GE(row, 1) << "no row " << mnemonic.toStdString();
        if (row < 1)
            return nullptr;
        screenGrid()->setCurrentCell(row, 1);
        screenGrid()->editItem(screenGrid()->item(row, 1));
        return screenGrid()->OpenEditor();
    }

    void choose(const QString& mnemonic, const QString& choice) {
        auto* pickList = qobject_cast<QComboBox*>(openEditor(mnemonic));
        ASSERT_NE(pickList, nullptr) << "no pick list on " << mnemonic.toStdString();
        const int index = pickList->findText(choice);
        ASSERT_GE(index, 0) << "no choice " << choice.toStdString();
        pickList->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, the signal Qt sends only for a user's choice,
        // so it is emitted by hand for the page to react.
        emit pickList->activated(index);
        letMessagesRun();
    }

    // What the grid tells once its editor is closed arrives with the next
    // round of window messages.
    static void letMessagesRun() {
        // The second pass handles what the first one posted, so the grid's report after its editor
        // closes has arrived when this returns.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void type(const QString& mnemonic, const QString& text) {
        auto* field = qobject_cast<QLineEdit*>(openEditor(mnemonic));
        ASSERT_NE(field, nullptr) << "no text field on " << mnemonic.toStdString();
        // Selecting everything first makes the typed text replace the old value.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Return commits the edit and closes the editor.
        QTest::keyClick(field, Qt::Key_Return);
        letMessagesRun();
    }

    // Finds the translated caption in each category tree in turn, scrolls to the first match and
    // clicks its centre so the click lands on a visible item; a test fails when no tree has the
    // caption.
    void chooseScreen(const QString& expandedName) {
        const QString caption = TranslateKnownText(expandedName);
        for (TCategoryPanel* panel : page()->PanelCategories->Panels()) {
            const QList<QTreeWidgetItem*> nodes = panel->Tree->findItems(caption, Qt::MatchExactly);
            if (nodes.isEmpty())
                continue;
            panel->Tree->scrollToItem(nodes.first());
            QTest::mouseClick(panel->Tree->viewport(), Qt::LeftButton, {},
                              panel->Tree->visualItemRect(nodes.first()).center());
            return;
        }
        ADD_FAILURE() << "no screen " << caption.toStdString();
    }

    // Keeps only the simulator's lines that start with "write ", waiting up to the given time for
    // them.
    QStringList writes(std::chrono::milliseconds wait = 300ms) {
        QStringList lines;
        for (const QString& line : simulator_->reportLines(wait))
            if (line.startsWith(QLatin1String("write ")))
                lines << line;
        return lines;
    }

    std::unique_ptr<SimulatorProcess> simulator_;
    // Filled by the dialog runner in the order the dialogs ran.
    std::vector<DialogSeen> dialogs_;
    // Consumed from the front, one answer per TDialog.
    std::deque<DialogAnswer> answers_;
};

} // namespace

TEST_F(ConfigurationPageTest, OpensOnTheFirstScreenWithItsCategoriesGridsAndDescription) {
    openPage(110);
    TFrameConfiguration* shown = page();
    EXPECT_EQ(window_->PageKind, PageConfiguration);
    EXPECT_TRUE(toolBar()->ButtonWrite->isEnabled());
    EXPECT_TRUE(shown->TimerMonitoring->isActive());
    // At opening, monitoring runs every second; MonitoringShowsTheListAndThenWaits10SecondsOnTcp
    // shows the interval growing after the first cycle.
    EXPECT_EQ(shown->TimerMonitoring->interval(), 1000);
    EXPECT_TRUE(window_->isEnabled());

    EXPECT_EQ(shown->GroupCategories->title(), TranslateKnownText(QStringLiteral("KX-110 Indicador")));
    const QList<TCategoryPanel*> panels = shown->PanelCategories->Panels();
    ASSERT_EQ(panels.size(), 5);
    EXPECT_EQ(panels[0]->Caption(), TranslateKnownText(QStringLiteral("Entrada")));
    EXPECT_EQ(panels[0]->Tree->topLevelItemCount(), 2);
    // Each panel's height is 20 per top-level item plus 50: 90 for two items, and 110 for the
    // second panel's three.
    EXPECT_EQ(panels[0]->height(), 20 * 2 + 50);
    EXPECT_EQ(panels[1]->height(), 20 * 3 + 50);
    EXPECT_EQ(panels[0]->Tree->currentItem(), panels[0]->Tree->topLevelItem(0));
    ASSERT_NE(shown->CurrentScreen(), nullptr);
    EXPECT_EQ(shown->CurrentScreen()->ScreenInformation.UniqueIdentifier, QStringLiteral("SCR_INPUT"));

    TValueGrid* grid = shown->EditorScreen;
    EXPECT_EQ(grid->Key(0), text(10));
    EXPECT_EQ(grid->Value(0), text(11));
    // Rows of the grid in "mnemonic=value" form, after the title row.
    EXPECT_EQ(grid->Strings(),
              (QStringList{"TYPE=J", "UNIT=°C", "DPPO=0000",
                           QStringLiteral("CJC=") + TranslateKnownText(QStringLiteral("Desligado"))}));
    ASSERT_NE(grid->ItemProps(1), nullptr);
    EXPECT_TRUE(grid->ItemProps(1)->IsPickList);
    EXPECT_EQ(grid->ItemProps(0), nullptr) << "the title row";
    EXPECT_EQ(shown->GroupScreenRegisters->title(), text(9));
    EXPECT_EQ(shown->GroupRelatedRegisters->title(), text(12));
    EXPECT_EQ(shown->GroupDescription->title(), text(8));
    EXPECT_EQ(shown->GroupMonitoring->title(), text(62));
    EXPECT_EQ(shown->EditDescription->toPlainText(),
              TranslateKnownText(CurrentDeviceRef().About.Description));
    EXPECT_TRUE(shown->MemoLog->toPlainText().isEmpty()) << "retranslating empties the log";
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();

    // Mnemonics in the seven-segment face shipped with the program.
    ASSERT_TRUE(grid->NameFont().has_value());
    EXPECT_EQ(QFontInfo(*grid->NameFont()).family(), ShippedSpecialFontFamily());
    EXPECT_EQ(ShippedSpecialFontFamily(), QStringLiteral("LiquidCrystalKelda"));
    EXPECT_EQ(grid->NameFont()->pointSize(), 12);
}

TEST_F(ConfigurationPageTest, ChoosingAScreenShowsItAndSelectingACellDescribesItsParameter) {
    openPage(110);
    // The screen is found by its translated caption, as a user would see it.
    chooseScreen(QStringLiteral("Escala e filtro"));
    EXPECT_EQ(page()->CurrentScreen()->ScreenInformation.UniqueIdentifier, QStringLiteral("SCR_SCALE"));
    EXPECT_EQ(keys(screenGrid()), (QStringList{"OFFS", "FILT"}));
    EXPECT_EQ(keys(page()->EditorRelated), (QStringList{"TYPE", "DPPO"}));
    // The first parameter's details follow the screen.
    EXPECT_TRUE(page()->EditDescription->toPlainText().startsWith(QStringLiteral("OFFS")));

    // A parameter the screen depends on, though it is not on the screen.
    page()->EditorRelated->setCurrentCell(2, 1);
    const QString related = page()->EditDescription->toPlainText();
    EXPECT_TRUE(related.startsWith(QStringLiteral("DPPO"))) << related.toStdString();
    EXPECT_TRUE(related.contains(QStringLiteral("HR_DPPO")));
    EXPECT_TRUE(related.contains(text(20)));
    EXPECT_TRUE(related.contains(text(22)));

    // The name column hands the selection on to the value column.
    screenGrid()->setCurrentCell(2, 0);
    EXPECT_EQ(screenGrid()->currentColumn(), 1);
    EXPECT_TRUE(page()->EditDescription->toPlainText().startsWith(QStringLiteral("FILT")));
}

TEST_F(ConfigurationPageTest, APickListChoiceShowsAndHidesParametersAtOnce) {
    openPage(110);
    choose(QStringLiteral("TYPE"), QStringLiteral("4-20 mA"));
    // The new parameter appears within 200 ms, with no refresh delay, unlike a typed value.
    ASSERT_TRUE(waitUntil([&] { return keys(screenGrid()).contains(QStringLiteral("SQRT")); }, 200ms))
        << keys(screenGrid()).join(u' ').toStdString();
    EXPECT_EQ(keys(screenGrid()), (QStringList{"TYPE", "DPPO", "SQRT"}));
    EXPECT_EQ(screenValue(QStringLiteral("TYPE")), QStringLiteral("4-20 mA"));
    // The edited value is 9 while the read value stays 0, so the choice exists only in the page
    // until it is written.
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_TYPE")), 9);
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_TYPE")), 0);
    EXPECT_TRUE(writes().isEmpty()) << "shown, not written";
}

TEST_F(ConfigurationPageTest, ATypedValueRedrawsTheScreenHalfASecondAfterTheCellIsLeft) {
    openPage(190);
    // Model 190 comes from the fixture descriptors copied in addPageData.
    EXPECT_EQ(keys(screenGrid()), (QStringList{"LEVL", "TEMP"}));
    QElapsedTimer clock;
    clock.start();
    type(QStringLiteral("LEVL"), QStringLiteral("60"));
    EXPECT_EQ(screenValue(QStringLiteral("LEVL")), QStringLiteral("60"));
    // Leaving the cell starts a 500 ms refresh timer instead of redrawing the screen at once.
    ASSERT_TRUE(waitUntil([&] { return page()->TimerRefresh->isActive(); }, 200ms));
    EXPECT_EQ(page()->TimerRefresh->interval(), 500);
    EXPECT_FALSE(keys(screenGrid()).contains(QStringLiteral("ALRM")));
    ASSERT_TRUE(waitUntil([&] { return keys(screenGrid()).contains(QStringLiteral("ALRM")); }, 3s));
    // At least 450 ms must pass, allowing for timer slack around the 500 ms interval.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(keys(screenGrid()), (QStringList{"LEVL", "ALRM", "TEMP"}));
    EXPECT_FALSE(page()->TimerRefresh->isActive()) << "one shot";
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ConfigurationPageTest, ADecimalPointChoiceIsWrittenAtOnceAfterThePasswordPrompt) {
    openPage(110);
    // The stored password "99" is expected to be replaced by the one typed into the prompt.
    SetDevicePassword(QStringLiteral("99"));
    answers_.push_back(accept(QStringLiteral("1234")));
    choose(QStringLiteral("DPPO"), QStringLiteral("000.0"));
    // While the immediate write is under way it is disarmed, and Timer1 runs it 50 ms later.
    EXPECT_FALSE(page()->DecimalPointArmed());
    EXPECT_TRUE(page()->Timer1->isActive());
    EXPECT_EQ(page()->Timer1->interval(), 50);

    QStringList written;
    // The writes are collected in 20 ms slices until one arrives, so the wait stops as soon as the
    // write is reported.
    ASSERT_TRUE(waitUntil([&] {
        written += writes(20ms);
        return !written.isEmpty();
    }));
    // Only the decimal point register is written, with 1 for "000.0"; the read value of HR_DPPO
    // below is 1 as well.
    EXPECT_EQ(written, QStringList{"write 22=1"});
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].caption, text(6));
    EXPECT_EQ(dialogs_[0].message, text(116));
    EXPECT_EQ(dialogs_[0].fieldLabel, text(61));
    EXPECT_TRUE(dialogs_[0].withField);
    EXPECT_EQ(dialogs_[0].positive, text(36));
    EXPECT_EQ(dialogs_[0].negative, text(37));
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("1234"));
    // The immediate write is armed again once it has finished.
    ASSERT_TRUE(waitUntil([&] { return page()->DecimalPointArmed(); }));
    EXPECT_EQ(screenValue(QStringLiteral("DPPO")), QStringLiteral("000.0"));
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_DPPO")), 1);
}

TEST_F(ConfigurationPageTest, TheWriteButtonWritesOnlyWhenTheConfirmationIsAccepted) {
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "declined");
        dialogs_.clear();
        answers_ = {accepted ? accept() : decline()};
        // Each round opens a fresh window and page, so the declined round leaves nothing behind
        // for the accepted one.
        window_.reset();
        openPage(110);
        // With the immediate write disarmed, only the Write button can send a value.
        ConfigurationPage::SetDecimalPointArmed(false);
        choose(QStringLiteral("TYPE"), QStringLiteral("K"));
        QTest::mouseClick(toolBar()->ButtonWrite, Qt::LeftButton);

        ASSERT_EQ(dialogs_.size(), 1u);
        // The confirmation has no caption and no input field.
        EXPECT_EQ(dialogs_[0].caption, QString());
        EXPECT_EQ(dialogs_[0].message, TranslateKnownText(QStringLiteral(
                                           "Alterar o tipo de entrada reinicia a escala, o ponto decimal "
                                           "e os setpoints dos alarmes. Continuar?")));
        EXPECT_FALSE(dialogs_[0].withField);
        EXPECT_EQ(dialogs_[0].positive, text(36));
        // Only an accepted confirmation writes, and the read value follows; the grid shows "K"
        // either way.
        EXPECT_EQ(writes(), accepted ? QStringList{"write 20=1"} : QStringList{});
        EXPECT_EQ(screenValue(QStringLiteral("TYPE")), QStringLiteral("K"));
        EXPECT_EQ(GetReadValue(QStringLiteral("HR_TYPE")), accepted ? 1 : 0);
        EXPECT_TRUE(window_->isEnabled());
    }
}

TEST_F(ConfigurationPageTest, AWriteThatFailsHalfWayKeepsTheEditsInTheGrid) {
    openPage(110);
    chooseScreen(QStringLiteral("Porta serial"));
    ASSERT_EQ(keys(screenGrid()), (QStringList{"ADDR", "BAUD", "PRTY"}));
    answers_ = {accept(), accept()}; // both parameters ask before they are written
    type(QStringLiteral("ADDR"), QStringLiteral("5"));
    choose(QStringLiteral("PRTY"), TranslateKnownText(QStringLiteral("Impar")));
    QTest::mouseClick(toolBar()->ButtonWrite, Qt::LeftButton);

    // The instrument moved to its new address before the parity was sent.
    EXPECT_EQ(writes(), QStringList{"write 40=5"});
    // One message, text 68, reports that the second write failed, and the same text goes into the
    // log.
    EXPECT_EQ(messages_, QStringList{text(68)});
    EXPECT_EQ(screenValue(QStringLiteral("ADDR")), QStringLiteral("5"));
    EXPECT_EQ(screenValue(QStringLiteral("PRTY")), TranslateKnownText(QStringLiteral("Impar")));
    // The read value of the address stays 1 even though its write went out.
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_ADDR")), 1);
    EXPECT_TRUE(page()->MemoLog->toPlainText().contains(text(68)));
}

TEST_F(ConfigurationPageTest, WritingAChangedDecimalPointBuildsThePageAgain) {
    openPage(110);
    // A QPointer turns null when the old page is deleted, which the end of the test checks.
    QPointer<TFrameConfiguration> before(page());
    // The comment gives the reason: with the immediate write disarmed, the choice waits for the
    // Write button.
    ConfigurationPage::SetDecimalPointArmed(false); // the Write button, not the immediate write
    choose(QStringLiteral("DPPO"), QStringLiteral("000.0"));
    QTest::mouseClick(toolBar()->ButtonWrite, Qt::LeftButton);
    EXPECT_EQ(writes(), QStringList{"write 22=1"});
    ASSERT_NE(page(), nullptr);
    // A new page object replaces the old one and opens on the first screen again.
    EXPECT_NE(page(), before.data());
    EXPECT_EQ(window_->PageKind, PageConfiguration);
    EXPECT_EQ(page()->CurrentScreen()->ScreenInformation.UniqueIdentifier, QStringLiteral("SCR_INPUT"));
    EXPECT_EQ(screenValue(QStringLiteral("DPPO")), QStringLiteral("000.0")) << "read afresh";
    EXPECT_TRUE(page()->TimerMonitoring->isActive());
    // The old page is kept until the left pages are deleted, and only then does the pointer turn
    // null.
    deleteLeftPages();
    EXPECT_TRUE(before.isNull());
}

TEST_F(ConfigurationPageTest, MonitoringShowsTheListAndThenWaits10SecondsOnTcp) {
    openPage(110);
    // The log length before monitoring, for the check that a cycle adds no lines.
    const int logLines = page()->MemoLog->blockCount();
    ASSERT_TRUE(waitUntil([&] { return page()->ListMonitoring->rowCount() > 1; }, 3s));
    TValueGrid* list = page()->ListMonitoring;
    EXPECT_FALSE(list->isEnabled());
    // Entries read "caption (MNEMONIC)", and the list is disabled so it only shows values.
    EXPECT_EQ(list->Key(1), TranslateKnownText(QStringLiteral("Ponto decimal")) + QStringLiteral(" (DPPO)"));
    EXPECT_EQ(list->Value(1), QStringLiteral("0000"));
    // On TCP the interval is 10000 ms after the first cycle, up from 1000 ms at opening.
    EXPECT_EQ(page()->TimerMonitoring->interval(), 10000);
    EXPECT_TRUE(page()->TimerMonitoring->isActive());
    EXPECT_EQ(page()->MemoLog->blockCount(), logLines) << "a monitoring cycle writes no log lines";
    EXPECT_TRUE(GetShowActivity());
    EXPECT_TRUE(GetShowMessages());
}

TEST_F(ConfigurationPageTest, LeavingThePageAsksBeforeWritingAndBeforeSaving) {
    openPage(110);
    // With these settings the write question and then the save question are both asked when the
    // page is left.
    SetAutoWrite(2);
    SetAutoSave(1);
    chooseScreen(QStringLiteral("Escala e filtro"));
    type(QStringLiteral("OFFS"), QStringLiteral("5"));
    // The write is accepted and the save is declined, in the order the questions come.
    answers_ = {accept(), decline()};
    QTest::mouseClick(toolBar()->ButtonStart, Qt::LeftButton);

    EXPECT_EQ(window_->PageKind, PageStart);
    ASSERT_EQ(dialogs_.size(), 2u);
    EXPECT_EQ(dialogs_[0].caption, text(5));
    EXPECT_EQ(dialogs_[0].message, text(63));
    EXPECT_EQ(dialogs_[0].positive, text(21));
    EXPECT_EQ(dialogs_[0].negative, text(19));
    EXPECT_FALSE(dialogs_[0].withField);
    EXPECT_EQ(dialogs_[1].caption, text(6));
    EXPECT_EQ(dialogs_[1].message, text(85));
    // The typed 5 is written as 1005, the value that
    // TheValidateCommandAppliesTheEditsWithoutWriting also shows for HR_OFFS.
    EXPECT_EQ(writes(), QStringList{"write 25=1005"});
    // Leaving the page empties the value tables, so even the edited value becomes UnknownValue.
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_OFFS")), UnknownValue) << "the value tables are emptied";
}

TEST_F(ConfigurationPageTest, AcceptingTheSaveQuestionWritesTheInstrumentsConfigurationToTheChosenFile) {
    openPage(110);
    SetAutoSave(1);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString chosen = folder.filePath(QStringLiteral("leaving.cfg"));
    AppPrompts prompts;
    // Messages are recorded as the fixture does elsewhere, and the save-file prompt returns the
    // chosen path after checking that it asks for the "cfg" suffix.
    prompts.message = [this](QWidget*, const QString& message) { messages_ << message; };
    prompts.saveFileName = [&](QWidget*, const QString& suffix) {
        EXPECT_EQ(suffix, QStringLiteral("cfg"));
        return chosen;
    };
    SetAppPrompts(prompts);
    // Only the save question is expected, and accepting it writes the file.
    answers_ = {accept()};
    QTest::mouseClick(toolBar()->ButtonStart, Qt::LeftButton);

    EXPECT_EQ(window_->PageKind, PageStart);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].message, text(85));
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "no file was written";
    const QByteArray contents = saved.readAll();
    // The file holds the device section, the registers section, and the offset among them.
    EXPECT_TRUE(contents.contains("[DEVICE]"));
    EXPECT_TRUE(contents.contains("[REGISTERS]"));
    EXPECT_TRUE(contents.contains("HR_OFFS="));
}

TEST_F(ConfigurationPageTest, TheValidateCommandAppliesTheEditsWithoutWriting) {
    openPage(110);
    chooseScreen(QStringLiteral("Escala e filtro"));
    type(QStringLiteral("OFFS"), QStringLiteral("5"));
    // The button is hidden and disabled, and then does nothing.
    window_->ValidateClicked();
    // The first call happens while the button is disabled, so the value stays 0.
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_OFFS")), 0);
    toolBar()->ButtonValidate->setEnabled(true);
    window_->ValidateClicked();
    // Enabled, the command applies the typed 5 as 1005 to the edited table, while the read value
    // and the instrument are untouched.
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_OFFS")), 1005);
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_OFFS")), 0);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ConfigurationPageTest, AFontTheMachineLacksStandsForTheShippedSevenSegmentFace) {
    // Registering a family that is not installed makes the shipped seven-segment face stand in for
    // it, as the QFontInfo check shows.
    RegisterSpecialFonts({QStringLiteral("LiquidCrystalKelda"), QStringLiteral("NoSuchPanelFont")});
    EXPECT_EQ(ShippedSpecialFontFamily(), QStringLiteral("LiquidCrystalKelda"));
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("LiquidCrystalKelda")));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("NoSuchPanelFont"), 12)).family(),
              QStringLiteral("LiquidCrystalKelda"));
    const QFontMetrics segments(SpecialFont(QStringLiteral("LiquidCrystalKelda"), 12));
    // Each digit, letter and sign used in mnemonics and values must have a glyph in the shipped
    // face.
    for (const QChar character : QStringLiteral("0123456789AZaz-_."))
        EXPECT_TRUE(segments.inFont(character)) << QString(character).toStdString();
    // A nonzero advance shows the mnemonic is actually drawn with width.
    EXPECT_GT(segments.horizontalAdvance(QStringLiteral("DPPO")), 0);
}
