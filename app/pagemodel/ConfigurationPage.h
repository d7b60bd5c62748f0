// The state of the configuration page and the few ways its model reaches
// the window. The page model is a module of free functions: one page exists
// at a time, and the screen it shows outlives the page, so that a page built
// again (after a write that moved the decimal point) shows the same screen.
//
// The window plugs in PageHooks when it creates a page; tests plug in
// scripted ones. Without hooks the questions answer no, the password
// prompt is cancelled and nothing is drawn.
#pragma once

#include "DevicePassword.h"
#include "InterfaceModel.h"
#include "PageGrids.h"
#include "RegisterIdentifications.h"

#include <QString>

#include <functional>

namespace ConfigurationPage {

struct PageHooks {
    // A grid was filled anew; its rows are GridContent(grid).
    std::function<void(PageGrid grid)> GridFilled;
    // The details of this register are to be shown in the description box.
    std::function<void(const QString& uniqueIdentifier)> ShowRegisterDetails;
    // Leaving a screen with unwritten changes under AUTOWRITE 2: true to
    // write them, false when the user cancels.
    std::function<bool()> AskWritePending;
    // Leaving the page under AUTOSAVE 1: true to save the configuration.
    std::function<bool()> AskSave;
    // The device password after a mismatch; nothing when cancelled.
    PasswordPrompt AskPassword;
    // Builds the page again with values read afresh (after a write that
    // changed the decimal point).
    std::function<void()> RefreshPage;
    // Saves the values of the listed registers to a configuration file.
    std::function<void(const RegisterIdentificationList& registers)> SaveConfiguration;
};

// Starts a new page: empty grids, no shown registers, no access password
// read, the decimal-point write armed; the hooks are those of the new page.
// CurrentScreen is kept.
void BeginPage(PageHooks hooks, const void* owner = nullptr);
// Unplugs the hooks when they are still those of `owner` (a page that is
// being destroyed after its successor was created keeps its hands off).
void EndPage(const void* owner);
// The page whose hooks are plugged in.
const void* PageOwner();
const PageHooks& Hooks();

// The screen shown; none until the first screen is chosen.
Ptr<InterfaceScreen> CurrentScreen();
void SetCurrentScreen(Ptr<InterfaceScreen> screen);
// The current screen's registers, or none.
RegisterIdentificationList CurrentScreenRegisters();
// The displayable registers of the current screen in the row order of the
// screen grid.
const RegisterIdentificationList& ShownRegisters();
void SetShownRegisters(const RegisterIdentificationList& registers);
// The decimal text of the device's access password, read when the grid row
// of the access-password register was filled.
const QString& ReadAccessPassword();
void SetReadAccessPassword(const QString& password);
// Guards the immediate write of the decimal-point parameter.
bool DecimalPointArmed();
void SetDecimalPointArmed(bool armed);

// What a grid holds.
const GridRows& GridContent(PageGrid grid);
void SetGridContent(PageGrid grid, const GridRows& rows);
// The user typed or chose a value in the screen grid (row k of the list).
void SetScreenValue(int row, const QString& text);

// The register named by the description's Autentication protection entry.
QString AccessPasswordRegister();

// Operations of the page: while one runs, the timers of the page keep
// their hands off. Those with the busy cursor show it while ShowActivity
// is set.
class PageOperation {
public:
    explicit PageOperation(bool busyCursor = true);
    ~PageOperation();
    PageOperation(const PageOperation&) = delete;
    PageOperation& operator=(const PageOperation&) = delete;

private:
    bool cursorShown = false;
};
bool PageOperationRunning();
// How the busy cursor is shown (true) and taken away (false); the window
// plugs it in once, as it does not depend on a page.
void SetBusyCursorHook(std::function<void(bool busy)> hook);

// For tests: no current screen, no page, no operation under way.
void ResetForTesting();

} // namespace ConfigurationPage
