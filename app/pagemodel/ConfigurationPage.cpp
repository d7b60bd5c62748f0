/*
 * Keeps the configuration page's shared state in file-level variables. The current screen outlives
 * pages, while a PageState is replaced by each BeginPage. The hooks belong to whichever owner last
 * called BeginPage, and EndPage clears them only for that owner. PageOperation is a scoped guard
 * that counts running operations and can switch a busy cursor through a hook. ResetForTesting
 * clears everything but that hook.
 */
#include "ConfigurationPage.h"

#include "Settings.h"

namespace ConfigurationPage {

namespace {

struct PageState {
    RegisterIdentificationList shownRegisters;
    QString readAccessPassword;
    bool decimalPointArmed = true;
    GridRows screenRows;
    GridRows relatedRows;
    GridRows monitoringRows;
};

// The screen outlives the page; the rest belongs to one page.
Ptr<InterfaceScreen> currentScreen;
PageState page;
PageHooks hooks;
// The owner pointer is only compared, never dereferenced.
const void* hooksOwner = nullptr;
int operationsRunning = 0;
std::function<void(bool)> busyCursorHook;

// Monitoring, and any value outside the enum, falls through to the monitoring rows.
GridRows& rowsOf(PageGrid grid) {
    switch (grid) {
    case PageGrid::Screen:
        return page.screenRows;
    case PageGrid::Related:
        return page.relatedRows;
    case PageGrid::Monitoring:
        break;
    }
    return page.monitoringRows;
}

} // namespace

void BeginPage(PageHooks newHooks, const void* owner) {
    // A new owner takes over without the old one's EndPage. A later EndPage from the old owner
    // then does nothing.
    page = PageState{};
    hooks = std::move(newHooks);
    hooksOwner = owner;
}

void EndPage(const void* owner) {
    if (hooksOwner != owner)
        return;
    hooks = PageHooks{};
    hooksOwner = nullptr;
}

const void* PageOwner() {
    return hooksOwner;
}

const PageHooks& Hooks() {
    return hooks;
}

Ptr<InterfaceScreen> CurrentScreen() {
    return currentScreen;
}

void SetCurrentScreen(Ptr<InterfaceScreen> screen) {
    currentScreen = std::move(screen);
}

RegisterIdentificationList CurrentScreenRegisters() {
    return currentScreen ? currentScreen->Registers : RegisterIdentificationList{};
}

const RegisterIdentificationList& ShownRegisters() {
    return page.shownRegisters;
}

void SetShownRegisters(const RegisterIdentificationList& registers) {
    page.shownRegisters = registers;
}

const QString& ReadAccessPassword() {
    return page.readAccessPassword;
}

void SetReadAccessPassword(const QString& password) {
    page.readAccessPassword = password;
}

bool DecimalPointArmed() {
    return page.decimalPointArmed;
}

void SetDecimalPointArmed(bool armed) {
    page.decimalPointArmed = armed;
}

const GridRows& GridContent(PageGrid grid) {
    return rowsOf(grid);
}

void SetGridContent(PageGrid grid, const GridRows& rows) {
    rowsOf(grid) = rows;
}

void SetScreenValue(int row, const QString& text) {
    // A row outside the screen grid is ignored.
    if (row >= 0 && row < page.screenRows.size())
        page.screenRows[row].Value = text;
}

QString AccessPasswordRegister() {
    return CurrentDeviceRef().Registers.ProtectionRegisters.Autentication;
}

PageOperation::PageOperation(bool busyCursor) {
    ++operationsRunning;
    // The activity setting and the hook are checked only here. Recording cursorShown makes the
    // destructor turn off only a cursor this operation turned on.
    if (busyCursor && GetShowActivity() && busyCursorHook) {
        busyCursorHook(true);
        cursorShown = true;
    }
}

PageOperation::~PageOperation() {
    --operationsRunning;
    if (cursorShown && busyCursorHook)
        busyCursorHook(false);
}

bool PageOperationRunning() {
    return operationsRunning > 0;
}

void SetBusyCursorHook(std::function<void(bool busy)> hook) {
    busyCursorHook = std::move(hook);
}

void ResetForTesting() {
    currentScreen.reset();
    page = PageState{};
    hooks = PageHooks{};
    hooksOwner = nullptr;
    operationsRunning = 0;
}

} // namespace ConfigurationPage
