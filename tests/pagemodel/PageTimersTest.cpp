// The timers' decisions: monitoring intervals and cycles (what a cycle
// reads, counted on a recording Modbus server), the validation event of the
// screen grid, the redraw after an edit of a visibility input, and the
// immediate write of the decimal point. No timer acts while an operation of
// the page is under way.
#include "PageModelTestSupport.h"

#include "PageTimers.h"
#include "RecordingModbusServer.h"
#include "RegisterValues.h"
#include "ScreenDisplay.h"
#include "Settings.h"
#include "Translation.h"

#include "UiHooks.h"
#include <QLocale>

#include <set>

namespace {

using namespace ConfigurationPage;

// Fixture that adds a RecordingModbusServer to the shared page-model setup. A test points the TCP
// settings at server_.port() and then sees which holding-register addresses (Modbus function 3)
// each tick asked for.
class PageTimers : public PageModelTest {
protected:
    // The addresses read with function 3 since the last call.
    std::set<int> addressesRead() {
        std::set<int> addresses;
        const std::vector<RecordedRequest> requests = server_.requests();
        // The loop starts at seen_, so each call returns only the requests made since the previous
        // call. Because the result is a set, an address read twice in one tick counts once, and
        // read order is not checked.
        for (std::size_t i = seen_; i < requests.size(); ++i)
            if (requests[i].function == 3)
                addresses.insert(requests[i].address);
        // Moving the cursor to the end means two calls with no tick between them give an empty set
        // the second time.
        seen_ = requests.size();
        return addresses;
    }

    RecordingModbusServer server_;
    // Index into server_.requests() of the first request that addressesRead has not yet returned.
    // It starts at 0, so the first call sees every recorded request.
    std::size_t seen_ = 0;
};

} // namespace

TEST_F(PageTimers, MonitoringRunsEvery5SecondsOnSerialAndEvery10OnTcp) {
    struct Case {
        int connectionType;
        int before;
        int after;
    };
    // A connection type of 0 gives 5000 ms. Type 1 gives 10000 ms whether the previous interval
    // was FirstMonitoringIntervalMs or 5000. Types 2 and -1 keep the interval passed in, so -1
    // with 7000 stays 7000.
    for (const Case& c : {Case{0, FirstMonitoringIntervalMs, 5000}, Case{1, FirstMonitoringIntervalMs, 10000},
                          Case{1, 5000, 10000}, Case{2, FirstMonitoringIntervalMs, FirstMonitoringIntervalMs},
                          Case{-1, 7000, 7000}}) {
        // Without the trace, a failure in any case would point at the same line; with it, the
        // failure names the case's connection type.
        SCOPED_TRACE(c.connectionType);
        EXPECT_EQ(MonitoringInterval(c.connectionType, c.before), c.after);
    }
}

TEST_F(PageTimers, EveryMonitoringTickReadsTheDynamicRegistersAgainAndTheOthersOnce) {
    useDevice(110);
    useTcp(QStringLiteral("127.0.0.1"), server_.port());
    server_.setValue(10, 123); // HR_PV
    server_.setValue(5, 7);    // hours, low digits
    // The tick works from the current screen alone, so the screen is made current without being
    // shown or read first.
    SetCurrentScreen(screen(QStringLiteral("SCR_INPUT")));

    MonitoringTick();
    // The cold-junction temperature is hidden for an unknown input type.
    EXPECT_EQ(addressesRead(), (std::set<int>{22, 10, 11, 12, 13, 5, 6}));
    const GridRows& rows = GridContent(PageGrid::Monitoring);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].Name, TranslateKnownText(QStringLiteral("Ponto decimal")) + QStringLiteral(" (DPPO)"));
    // Raw 123 appears with no decimal places, formatted for the current locale.
    EXPECT_EQ(rows[1].Value, QLocale().toString(123.0, 'f', 0));
    EXPECT_EQ(rows[5].UniqueIdentifier, QStringLiteral("VR_HOURS"));
    EXPECT_EQ(rows[5].Value, QStringLiteral("7 h"));

    // New server values prove that the second tick really reads addresses 10 and 5 again instead
    // of reusing the table; 456 and 8 must appear.
    server_.setValue(10, 456);
    server_.setValue(5, 8);
    MonitoringTick();
    // The decimal point is not dynamic: read once, then shown.
    EXPECT_EQ(addressesRead(), (std::set<int>{10, 11, 12, 13, 5, 6}));
    EXPECT_EQ(GridContent(PageGrid::Monitoring)[1].Value, QLocale().toString(456.0, 'f', 0));
    EXPECT_EQ(GridContent(PageGrid::Monitoring)[5].Value, QStringLiteral("8 h"));
}

TEST_F(PageTimers, AMonitoringTickShowsNoMessagesAndWritesNoLogLines) {
    useDevice(110);
    useTcp(QStringLiteral("127.0.0.1"), server_.port());
    // Every holding-register read is refused, so the tick meets communication errors, which must
    // stay silent.
    server_.refuseFunction(3);
    QList<std::pair<bool, bool>> flagsDuringTick;
    // Sampling both flags at every pump during the tick shows they stay off for the whole cycle,
    // not only at its end.
    SetPumpHook([&] { flagsDuringTick.append({GetShowMessages(), GetShowActivity()}); });

    MonitoringTick();
    SetPumpHook({});
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(log_.isEmpty());
    // If the hook never ran, the loop below would pass without checking anything.
    ASSERT_FALSE(flagsDuringTick.isEmpty());
    for (const auto& [showMessages, showActivity] : flagsDuringTick) {
        EXPECT_FALSE(showMessages);
        EXPECT_FALSE(showActivity);
    }
    // Once the tick returns, messages and activity are both back on.
    EXPECT_TRUE(GetShowMessages());
    EXPECT_TRUE(GetShowActivity());
    // Shown with what is known: nothing.
    ASSERT_EQ(GridContent(PageGrid::Monitoring).size(), 6);
    // A failed read leaves nothing known, so the row's value is empty rather than stale.
    EXPECT_EQ(GridContent(PageGrid::Monitoring)[0].Value, QString());
}

TEST_F(PageTimers, NoTimerActsWhileAnOperationOfThePageIsUnderWay) {
    useDevice(110);
    // With no current screen, every timer check is false.
    EXPECT_FALSE(MonitoringDue()) << "no screen shown yet";
    EXPECT_FALSE(RefreshDue());
    SetCurrentScreen(screen(QStringLiteral("SCR_INPUT")));
    EXPECT_TRUE(MonitoringDue());
    EXPECT_TRUE(RefreshDue());
    EXPECT_TRUE(DecimalPointWriteDue());
    {
        // While this guard lives, PageOperationRunning is true and every Due check is false.
        // Leaving the scope releases it, as the checks after the block show.
        PageOperation operation(false);
        EXPECT_TRUE(PageOperationRunning());
        EXPECT_FALSE(MonitoringDue());
        EXPECT_FALSE(RefreshDue());
        EXPECT_FALSE(DecimalPointWriteDue());
    }
    EXPECT_TRUE(MonitoringDue());
    EXPECT_FALSE(PageOperationRunning());

    // A busy cursor only while activity is shown.
    QList<bool> cursor;
    // The default guard with activity shown records true on entry and false on exit. The guard
    // made while activity is off adds nothing, which gives exactly {true, false}.
    SetBusyCursorHook([&](bool busy) { cursor << busy; });
    { PageOperation operation; }
    SetShowActivity(false);
    { PageOperation operation; }
    // Activity is turned back on and the hook removed, so later code in the suite gets the usual
    // state.
    SetShowActivity(true);
    SetBusyCursorHook({});
    EXPECT_EQ(cursor, (QList<bool>{true, false}));
}

TEST_F(PageTimers, TheValidationEventAsksForARedrawByTheKindOfRow) {
    startSimulator(110);
    // Before any screen is shown, the event asks for nothing.
    EXPECT_EQ(ValidationEvent(0), RefreshRequest::None) << "no screen";
    showScreen(QStringLiteral("SCR_INPUT"));
    // An edit of the input type asks for an immediate redraw. Rows outside the grid, -1 or 99,
    // stop the refresh.
    EXPECT_EQ(ValidationEvent(rowOf(QStringLiteral("TYPE"))), RefreshRequest::RunNow);
    EXPECT_EQ(ValidationEvent(-1), RefreshRequest::Stop);
    EXPECT_EQ(ValidationEvent(99), RefreshRequest::Stop);
    showScreen(QStringLiteral("SCR_SCALE"));
    // OFFS restarts the refresh while ID stops it, so the answer depends on the row's register and
    // not just on the screen.
    EXPECT_EQ(ValidationEvent(rowOf(QStringLiteral("OFFS"))), RefreshRequest::Restart);
    showScreen(QStringLiteral("SCR_IDENTIFICATION"));
    EXPECT_EQ(ValidationEvent(rowOf(QStringLiteral("ID"))), RefreshRequest::Stop);
}

TEST_F(PageTimers, ARedrawTakesEditedVisibilityInputsWithoutWriting) {
    startSimulator(110);
    int redraws = 0;
    PageHooks hooks = Hooks();
    // Only fills of the Screen grid are counted, so fills of the monitoring or related grids do
    // not affect the redraw count.
    hooks.GridFilled = [&](PageGrid grid) { redraws += grid == PageGrid::Screen; };
    BeginPage(hooks, this);
    showScreen(QStringLiteral("SCR_INPUT"));
    EXPECT_EQ(shownIdentifiers(), (QStringList{"HR_TYPE", "HR_UNIT", "HR_DPPO", "HR_CJC"}));

    // A parameter that controls nothing: no redraw.
    redraws = 0;
    // An edit of a register that controls no visibility causes no redraw, and its current value
    // stays 0, so the edit is not taken.
    edit(QStringLiteral("DPPO"), QStringLiteral("000.0"));
    RefreshScreen();
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_DPPO")), 0);

    // The input type decides what is shown.
    edit(QStringLiteral("TYPE"), QStringLiteral("4-20 mA"));
    // After the type edit: one redraw, UNIT and CJC hidden, SQRT shown. The current value becomes
    // 9 while the read value stays 0, and the simulator receives no write.
    RefreshScreen();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(shownIdentifiers(), (QStringList{"HR_TYPE", "HR_DPPO", "HR_SQRT"}));
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_TYPE")), 9);
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_TYPE")), 0);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(confirmations_.isEmpty()) << "nothing is written, nothing confirmed";

    // A typed level shows the alarm set point.
    startSimulator(190);
    showScreen(QStringLiteral("SCR_LEVEL"));
    EXPECT_EQ(shownIdentifiers(), (QStringList{"HR_LEVL", "HR_TEMP"}));
    edit(QStringLiteral("LEVL"), QStringLiteral("60"));
    EXPECT_EQ(ValidationEvent(rowOf(QStringLiteral("LEVL"))), RefreshRequest::Restart);
    RefreshScreen();
    EXPECT_EQ(shownIdentifiers(), (QStringList{"HR_LEVL", "HR_ALRM", "HR_TEMP"}));
    // Out of range: reported, nothing taken.
    edit(QStringLiteral("LEVL"), QStringLiteral("600"));
    RefreshScreen();
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_LEVL")), 60);
}

TEST_F(PageTimers, ADecimalPointChangeWritesTheWholeScreenOnce) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_INPUT"));
    EXPECT_TRUE(DecimalPointArmed());
    // A change reported for a row other than DPPO neither starts a write nor disarms.
    EXPECT_FALSE(DecimalPointChanged(rowOf(QStringLiteral("CJC"))));
    EXPECT_TRUE(DecimalPointArmed());
    edit(QStringLiteral("DPPO"), QStringLiteral("000.0"));
    edit(QStringLiteral("CJC"), QStringLiteral("On"));
    // The DPPO row fires once and disarms. Until the write re-arms it, further reports return
    // false.
    EXPECT_TRUE(DecimalPointChanged(rowOf(QStringLiteral("DPPO"))));
    EXPECT_FALSE(DecimalPointArmed());
    EXPECT_FALSE(DecimalPointChanged(rowOf(QStringLiteral("DPPO")))) << "a second write is not started";

    // The write sends both edited rows of the screen, DPPO "000.0" as raw 1 and CJC On as raw 1,
    // then re-arms.
    DecimalPointWrite();
    EXPECT_EQ(writes(), (QStringList{"write 22=1", "write 27=1"}));
    EXPECT_TRUE(DecimalPointArmed());
    EXPECT_EQ(row("DPPO").Value, QStringLiteral("000.0"));
}

TEST_F(PageTimers, ADecimalPointWriteThatFailsThePasswordCheckWritesNothing) {
    // No password answers are scripted, so the one prompt is cancelled.
    startSimulator(110, {QStringLiteral("--password"), QStringLiteral("4321")});
    showScreen(QStringLiteral("SCR_INPUT"));
    edit(QStringLiteral("DPPO"), QStringLiteral("000.0"));
    ASSERT_TRUE(DecimalPointChanged(rowOf(QStringLiteral("DPPO"))));
    DecimalPointWrite();
    EXPECT_EQ(passwordPrompts_, 1);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(DecimalPointArmed());
    EXPECT_EQ(row("DPPO").Value, QStringLiteral("000.0")) << "left to the write policies";

    // Not on the current screen: nothing to write.
    showScreen(QStringLiteral("SCR_SCALE"));
    // Disarming by hand stands for a pending change. With no DPPO row on this screen, the write
    // asks for no password and only re-arms.
    SetDecimalPointArmed(false);
    DecimalPointWrite();
    EXPECT_EQ(passwordPrompts_, 1);
    EXPECT_TRUE(DecimalPointArmed());
}
