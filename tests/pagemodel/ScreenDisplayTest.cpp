// Reading and showing screens: every screen of the bundled models against
// the simulated instrument, hidden registers, the rows' editors, the masked
// access password, dynamic registers read again, the related grid, the
// description of a parameter and the messages of communication results.
#include "PageModelTestSupport.h"

#include "Catalogue.h"
#include "RegisterDetails.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "ScreenDisplay.h"
#include "Settings.h"
#include "Translation.h"

#include <QLocale>

namespace {

using namespace ConfigurationPage;

class ScreenDisplay : public PageModelTest {};

// Returns the register's mnemonic, or an empty string when it has no information record.
QString mnemonicOf(const QString& uniqueIdentifier) {
    const RegisterInformation* information = FindRegister(uniqueIdentifier)->information();
    return information ? information->Mnemonic : QString();
}

} // namespace

TEST_F(ScreenDisplay, EveryScreenOfTheBundledModelsShowsItsParametersByMnemonic) {
    for (int model : {110, 220, 340, 800}) {
        SCOPED_TRACE(model);
        startSimulator(model);
        int screens = 0;
        // The loop walks every category and screen of the current device's interface description,
        // not a fixed list.
        const InterfaceStructure interface = findInterfaceDescription(CurrentDeviceRef().Identification);
        for (const auto& category : interface.Categories) {
            for (const auto& shown : category->Screens) {
                SCOPED_TRACE(shown->ScreenInformation.UniqueIdentifier.toStdString());
                ++screens;
                SetCurrentScreen(shown);
                // The screen is made current before it is shown, as showScreen in the shared
                // support does.
                ShowScreen(shown);
                const GridRows& rows = GridContent(PageGrid::Screen);
                // The grid has one row per shown register, in the same order. It can have fewer
                // rows than the screen's registers because hidden ones are dropped.
                ASSERT_EQ(rows.size(), ShownRegisters().size());
                EXPECT_LE(rows.size(), shown->Registers.size());
                for (qsizetype k = 0; k < rows.size(); ++k) {
                    EXPECT_EQ(rows[k].UniqueIdentifier, ShownRegisters()[k]->UniqueIdentifier);
                    EXPECT_EQ(rows[k].Name, mnemonicOf(rows[k].UniqueIdentifier));
                    EXPECT_FALSE(rows[k].Name.isEmpty());
                }
                for (const GridRow& related : GridContent(PageGrid::Related))
                    EXPECT_EQ(related.Name, mnemonicOf(related.UniqueIdentifier));
            }
        }
        EXPECT_GT(screens, 0);
        // All screens of a model must read without a single message. The joined text shows what
        // went wrong.
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
    }
}

TEST_F(ScreenDisplay, EachRowGetsTheEditorItsRegisterAllows) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_INPUT"));
    // An enumeration: chosen from its translated representations, never typed.
    EXPECT_TRUE(row("CJC").IsPickList);
    EXPECT_TRUE(row("CJC").ReadOnly);
    EXPECT_EQ(row("CJC").PickList, (QStringList{QStringLiteral("Off"), QStringLiteral("On")}));
    EXPECT_EQ(row("CJC").Value, QStringLiteral("Off"));
    EXPECT_EQ(row("TYPE").PickList.size(), 14);
    EXPECT_EQ(row("TYPE").Value, QStringLiteral("J"));

    showScreen(QStringLiteral("SCR_SCALE"));
    // Free text: a formula with its bias, and a decimal point with a suffix.
    EXPECT_FALSE(row("OFFS").ReadOnly);
    EXPECT_FALSE(row("OFFS").IsPickList);
    // Raw 0 shows as -1000. The writing tests turn typed 5 into raw 1005, so the shown value is
    // the raw value less 1000.
    EXPECT_EQ(row("OFFS").Value, QStringLiteral("-1000"));
    EXPECT_EQ(row("FILT").Value, QLocale().toString(0.0, 'f', 1) + QStringLiteral(" s"));

    showScreen(QStringLiteral("SCR_IDENTIFICATION"));
    // Not writable: read-only with a simple editor, even with an enumeration.
    EXPECT_TRUE(row("ID").ReadOnly);
    EXPECT_FALSE(row("ID").IsPickList);
    EXPECT_EQ(row("ID").Value, QStringLiteral("110"));
    EXPECT_EQ(row("SN").Value, QStringLiteral("0000"));
}

TEST_F(ScreenDisplay, HiddenRegistersFollowTheValuesTheyDependOn) {
    struct Case {
        const char* values;
        QStringList shown;
    };
    // With no values file the simulator starts as thermocouple J and shows UNIT and CJC. The
    // linear-input fixture hides those two and shows SQRT instead.
    for (const Case& c : {Case{nullptr, {"HR_TYPE", "HR_UNIT", "HR_DPPO", "HR_CJC"}},
                          Case{"kx110_linear_input.cfg", {"HR_TYPE", "HR_DPPO", "HR_SQRT"}}}) {
        SCOPED_TRACE(c.values ? c.values : "thermocouple J");
        startSimulator(
            110, c.values ? QStringList{QStringLiteral("--values"), pageFixture(QLatin1String(c.values))}
                          : QStringList{});
        showScreen(QStringLiteral("SCR_INPUT"));
        EXPECT_EQ(shownIdentifiers(), c.shown);
        EXPECT_EQ(GridContent(PageGrid::Screen).size(), c.shown.size());
    }
}

TEST_F(ScreenDisplay, AScreenWhoseRegistersAreAllHiddenShowsEmptyGrids) {
    startSimulator(190);
    QStringList detailsShown;
    PageHooks hooks = Hooks();
    // Records each register whose details the page asks to show.
    hooks.ShowRegisterDetails = [&](const QString& id) { detailsShown << id; };
    BeginPage(hooks, this);
    showScreen(QStringLiteral("SCR_LEVEL"));
    // Showing a screen asks for the details of its first shown row.
    EXPECT_EQ(detailsShown, QStringList{QStringLiteral("HR_LEVL")}) << "the first parameter's details";

    detailsShown.clear();
    // On a screen where every register is hidden, both grids and ShownRegisters are empty, and no
    // details are requested.
    showScreen(QStringLiteral("SCR_SERVICE"));
    EXPECT_TRUE(GridContent(PageGrid::Screen).isEmpty());
    EXPECT_TRUE(GridContent(PageGrid::Related).isEmpty());
    EXPECT_TRUE(ShownRegisters().isEmpty());
    EXPECT_TRUE(detailsShown.isEmpty()) << "the description box keeps the screen heading";
}

TEST_F(ScreenDisplay, TheAccessPasswordRowIsMaskedAndKeepsWhatTheDeviceReports) {
    startSimulator(110, {QStringLiteral("--password"), QStringLiteral("4321")});
    showScreen(QStringLiteral("SCR_PASSWORD"));
    // The row hides the password the device reported, 4321, while still allowing a new one to be
    // typed.
    EXPECT_EQ(row("PASS").Value, QStringLiteral("****"));
    EXPECT_FALSE(row("PASS").ReadOnly);
    EXPECT_EQ(ReadAccessPassword(), QStringLiteral("4321"));
    // The new-password register is not masked.
    EXPECT_EQ(row("PASC").Value, GetDevicePassword());
}

TEST_F(ScreenDisplay, DynamicRegistersAreReadAgainEachTimeTheScreenIsShown) {
    struct Case {
        int model;
        const char* screen;
        QStringList readAgain;
    };
    // Each case names the registers expected to be read again on a second show; on the first show
    // the table is empty, so more is read.
    for (const Case& c : {Case{110, "SCR_MEMORIES", {"PVMX", "PVMN"}}, Case{190, "SCR_LEVEL", {"TEMP"}}}) {
        SCOPED_TRACE(c.screen);
        startSimulator(c.model);
        showScreen(QLatin1String(c.screen));
        EXPECT_FALSE(readMnemonics().isEmpty());
        clearLog();
        showScreen(QLatin1String(c.screen));
        EXPECT_EQ(readMnemonics(), c.readAgain);
        clearLog();
        // Emptying the value tables makes the next show read more than the dynamic registers
        // alone.
        ResetRegisterValues();
        showScreen(QLatin1String(c.screen));
        EXPECT_GT(readMnemonics().size(), c.readAgain.size()) << "emptied tables are read again";
        clearLog();
    }
}

TEST_F(ScreenDisplay, TheRelatedGridListsWhatTheScreenDependsOnAndShowsItsDetails) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_SCALE"));
    EXPECT_EQ(shownIdentifiers(), (QStringList{QStringLiteral("HR_OFFS"), QStringLiteral("HR_FILT")}))
        << "the linear scale is hidden for a thermocouple";
    EXPECT_EQ(gridNames(PageGrid::Related), (QStringList{QStringLiteral("TYPE"), QStringLiteral("DPPO")}));
    // SelectedRegister maps a grid's row index to its identifier. Row 2 of a two-row grid and row
    // -1 give an empty string.
    EXPECT_EQ(SelectedRegister(PageGrid::Related, 1), QStringLiteral("HR_DPPO"));
    EXPECT_EQ(SelectedRegister(PageGrid::Screen, 0), QStringLiteral("HR_OFFS"));
    EXPECT_EQ(SelectedRegister(PageGrid::Screen, 2), QString());
    EXPECT_EQ(SelectedRegister(PageGrid::Related, -1), QString());
}

TEST_F(ScreenDisplay, DetailsOfAParameterTellItsNamesAccessAndLimits) {
    useDevice(110);
    using Style = DetailItem::Style;
    const QList<DetailItem> writable = RegisterDetails(QStringLiteral("HR_INLL"));
    // A writable parameter has seven items: mnemonic, identifier, the description translated to
    // English, two access items, and the lower and upper limit expressions as written in the
    // description.
    ASSERT_EQ(writable.size(), 7);
    EXPECT_EQ(writable[0].ItemStyle, Style::Mnemonic);
    EXPECT_EQ(writable[0].Value, QStringLiteral("INLL"));
    EXPECT_EQ(writable[1].ItemStyle, Style::Identifier);
    EXPECT_EQ(writable[1].Value, QStringLiteral("HR_INLL"));
    EXPECT_EQ(writable[2].Label, text(40));
    EXPECT_EQ(writable[2].Value, TranslateKnownText(QStringLiteral("Início de escala")));
    EXPECT_NE(writable[2].Value, QStringLiteral("Início de escala")) << "shown in English";
    EXPECT_EQ(writable[3].Label, text(16));
    EXPECT_EQ(writable[4].Label, text(17));
    EXPECT_EQ(writable[4].Value, text(20));
    EXPECT_EQ(writable[5].Label, text(22));
    EXPECT_EQ(writable[5].Value, QStringLiteral("VALUE > -2000"));
    EXPECT_EQ(writable[6].Label, text(23));
    EXPECT_EQ(writable[6].Value, QStringLiteral("VALUE <= HR_INHL"));

    const QList<DetailItem> readOnly = RegisterDetails(QStringLiteral("HR_ID"));
    // A read-only parameter stops after its access items.
    ASSERT_EQ(readOnly.size(), 5) << "no limits for a parameter that cannot be written";
    EXPECT_EQ(readOnly[4].Value, text(18));
}

TEST_F(ScreenDisplay, CommunicationResultsBecomeMessagesAndLogLines) {
    // Each pair maps a result kind to the text it reports, where 0 means nothing. Kinds 4 and 7
    // share a text, as do 5 and 8, and 0, 9 and -1 report nothing.
    const QList<std::pair<int, int>> texts{{0, 0},  {1, 66}, {2, 64}, {3, 65}, {4, 67}, {5, 68},
                                           {6, 69}, {7, 67}, {8, 68}, {9, 0},  {-1, 0}};
    for (const auto& [kind, expected] : texts) {
        SCOPED_TRACE(kind);
        messages_.clear();
        log_.clear();
        // The return value tells whether the kind was reported; a reported kind gives one message
        // and one log line.
        EXPECT_EQ(ReportCommunicationResult(kind), expected != 0);
        EXPECT_EQ(messages_, expected ? QStringList{text(expected)} : QStringList{});
        EXPECT_EQ(log_.size(), expected ? 1 : 0);
    }
    // Logged but not shown while the messages are off (a monitoring cycle
    // also turns the log off).
    messages_.clear();
    log_.clear();
    // With messages off, the result is still reported and logged, but no box is shown.
    SetShowMessages(false);
    EXPECT_TRUE(ReportCommunicationResult(4));
    EXPECT_TRUE(messages_.isEmpty());
    ASSERT_EQ(log_.size(), 1);
    EXPECT_TRUE(log_[0].contains(text(67)));
}

TEST_F(ScreenDisplay, AReadThatFailsReportsItAndShowsWhatIsKnown) {
    // The simulator answers with an exception at address 21, which fails part of the screen's
    // reads.
    startSimulator(110, {QStringLiteral("--exception-at"), QStringLiteral("21")});
    showScreen(QStringLiteral("SCR_INPUT"));
    EXPECT_EQ(messages_, QStringList{text(67)});
    // Nothing of the failed list (UNIT, DPPO) was stored: their values show
    // empty; what was read before it shows.
    EXPECT_EQ(row("UNIT").Value, QString());
    EXPECT_EQ(row("DPPO").Value, QString());
    // The failed list leaves HR_DPPO at UnknownValue, while TYPE, read before the failure, still
    // shows J.
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_DPPO")), UnknownValue);
    EXPECT_EQ(row("TYPE").Value, QStringLiteral("J"));
}
