/*
 * Shows one configuration page for the current instrument. Categories with their screens sit on
 * the left, the screen parameters and related parameters in two grids, then a description, a
 * monitoring grid and a log, with splitters that resize the panels. The page's state and logic
 * live in the ConfigurationPage functions. The frame gives them hooks for filling grids, asking
 * questions and saving, and most members forward to them only while OwnsPageModel holds. Edits arm
 * the decimal-point and refresh timers, and each tick first checks that the page is free.
 * PageOperation objects bracket reads and writes so that ticks hold off meanwhile.
 */
#include "FConfiguration.h"

#include "AppPrompts.h"
#include "Catalogue.h"
#include "ConfigurationPage.h"
#include "ConfigurationWorkflow.h"
#include "DDialog.h"
#include "FMain.h"
#include "MemoText.h"
#include "PCategoryPanels.h"
#include "PSplitter.h"
#include "PValueGrid.h"
#include "PageParts.h"
#include "PageTimers.h"
#include "RegisterDetails.h"
#include "ScreenDisplay.h"
#include "ScreenWriting.h"
#include "Settings.h"
#include "SpecialFont.h"
#include "Translation.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using ConfigurationPage::PageOperation;

// The design's timer intervals; the page model says which are used.
constexpr int DesignMonitoringIntervalMs = 15000;
// The categories' width at the start; the splitter beside them moves it.
constexpr int CategoriesWidth = 190;

// The hourglass while the page reads or writes the instrument.
void ShowBusyCursor(bool busy) {
    // Each true pushes and each false pops an override cursor, so calls must come in pairs for the
    // cursor stack to return to where it was.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Modal prompts show the normal cursor even while a page operation shows
// the busy one.
int runPrompt(QDialog& dialog) {
    // The arrow is pushed over any wait cursor and popped after the dialog. A running page
    // operation therefore shows wait, then arrow during the prompt, then wait again.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = RunModalDialog(dialog);
    QApplication::restoreOverrideCursor();
    return result;
}

} // namespace

// The layout is built first, because the font step below uses EditorScreen and EditorRelated,
// which it creates.
TFrameConfiguration::TFrameConfiguration(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrameConfiguration"));
    BuildLayout();

    TimerMonitoring = new QTimer(this);
    TimerMonitoring->setObjectName(QStringLiteral("TimerMonitoring"));
    // None of the three timers is started here; each is started elsewhere.
    TimerMonitoring->setInterval(DesignMonitoringIntervalMs);
    connect(TimerMonitoring, &QTimer::timeout, this, &TFrameConfiguration::MonitoringTick);
    // Both stop themselves at their first tick that acts; a tick that has to
    // wait for an operation of the page comes again.
    TimerRefresh = new QTimer(this);
    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    TimerRefresh->setInterval(ConfigurationPage::RefreshDelayMs);
    connect(TimerRefresh, &QTimer::timeout, this, &TFrameConfiguration::RefreshTick);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(ConfigurationPage::DecimalPointDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TFrameConfiguration::DecimalPointTick);

    // The instrument's special font at size 12 goes to the name column of both parameter grids; a
    // missing font is passed on as an empty optional.
    const std::optional<QFont> mnemonicFont = SpecialFont(SpecialFontName(), 12);
    EditorScreen->SetNameFont(mnemonicFont);
    EditorRelated->SetNameFont(mnemonicFont);
    // Hooks are plugged in only after the grids exist, since GridFilled and the prompts reach into
    // them.
    PlugPageModel();
    // The panels start at the smaller sizes used for an unmaximised window.
    ApplyWindowGeometry(false);
}

TFrameConfiguration::~TFrameConfiguration() {
    // EndPage is told which frame is ending, since the hooks given in PlugPageModel capture this
    // frame.
    ConfigurationPage::EndPage(this);
}

void TFrameConfiguration::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A minimised window hides its pages too; that is the window system's
    // doing and the page stays alive.
    if (event->spontaneous())
        return;
    // A hide by the program stops all three timers, and nothing here starts them again on show.
    TimerMonitoring->stop();
    TimerRefresh->stop();
    Timer1->stop();
}

void TFrameConfiguration::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    // Top: categories | screen and related parameters | description.
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    GroupCategories = NewGroup(QStringLiteral("GroupCategories"), QString(), this);
    GroupCategories->setFixedWidth(CategoriesWidth);
    PanelCategories = new TCategoryPanelGroup(GroupCategories);
    PanelCategories->setObjectName(QStringLiteral("PanelCategories"));
    GroupCategories->layout()->addWidget(PanelCategories);
    top->addWidget(GroupCategories);
    top->addWidget(new TPanelSplitter(Qt::Vertical, GroupCategories, TPanelSplitter::Side::Before, this));

    auto* middle = new QVBoxLayout;
    middle->setSpacing(0);
    GroupScreenRegisters =
        NewGroup(QStringLiteral("GroupScreenRegisters"), QStringLiteral("Parâmetros da tela"), this);
    EditorScreen = NewGrid(QStringLiteral("EditorScreen"), GroupScreenRegisters);
    middle->addWidget(GroupScreenRegisters, 1);
    GroupRelatedRegisters =
        NewGroup(QStringLiteral("GroupRelatedRegisters"), QStringLiteral("Parâmetros dependentes"), this);
    EditorRelated = NewGrid(QStringLiteral("EditorRelated"), GroupRelatedRegisters);
    EditorRelated->SetAlwaysShowEditor(true);
    PanelRelatedRegisters = NewPanel(QStringLiteral("PanelRelatedRegisters"), GroupRelatedRegisters, this);
    middle->addWidget(
        new TPanelSplitter(Qt::Horizontal, PanelRelatedRegisters, TPanelSplitter::Side::After, this));
    middle->addWidget(PanelRelatedRegisters);
    top->addLayout(middle, 1);

    GroupDescription = NewGroup(QStringLiteral("GroupDescription"), QStringLiteral("Sobre"), this);
    EditDescription = NewDescriptionEdit(GroupDescription);
    PanelDescription = NewPanel(QStringLiteral("PanelDescription"), GroupDescription, this);
    top->addWidget(new TPanelSplitter(Qt::Vertical, PanelDescription, TPanelSplitter::Side::After, this));
    top->addWidget(PanelDescription);
    layout->addLayout(top, 1);

    GroupMonitoring = NewGroup(QStringLiteral("GroupMonitoring"), QStringLiteral("Monitoração"), this);
    ListMonitoring = NewGrid(QStringLiteral("ListMonitoring"), GroupMonitoring);
    // Monitoring rows are selected whole and cannot be edited, and the grid starts disabled.
    ListMonitoring->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListMonitoring->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListMonitoring->setEnabled(false);
    PanelMonitoring = NewPanel(QStringLiteral("PanelMonitoring"), GroupMonitoring, this);
    layout->addWidget(new TPanelSplitter(Qt::Horizontal, PanelMonitoring, TPanelSplitter::Side::After, this));
    layout->addWidget(PanelMonitoring);

    GroupLog = NewGroup(QStringLiteral("GroupLog"), QStringLiteral("Log"), this);
    MemoLog = new QPlainTextEdit(GroupLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GroupLog->layout()->addWidget(MemoLog);
    PanelLog = NewPanel(QStringLiteral("PanelLog"), GroupLog, this);
    layout->addWidget(new TPanelSplitter(Qt::Horizontal, PanelLog, TPanelSplitter::Side::After, this));
    layout->addWidget(PanelLog);

    // Only the screen grid reports edits and validations; both parameter grids report selections,
    // which EditorSelectCell handles for each grid.
    connect(EditorScreen, &TValueGrid::ValueEdited, this, &TFrameConfiguration::EditorScreenEdited);
    connect(EditorScreen, &TValueGrid::CellValidated, this, &TFrameConfiguration::EditorScreenValidated);
    connect(EditorScreen, &TValueGrid::CellSelected, this,
            [this](int row, int column) { EditorSelectCell(EditorScreen, row, column); });
    connect(EditorRelated, &TValueGrid::CellSelected, this,
            [this](int row, int column) { EditorSelectCell(EditorRelated, row, column); });
}

void TFrameConfiguration::PlugPageModel() {
    // The page module calls back through these hooks. The question and password hooks return the
    // user's answer, and RefreshPage goes through the main form only while it exists.
    ConfigurationPage::PageHooks hooks;
    hooks.GridFilled = [this](PageGrid grid) { ShowGrid(grid); };
    hooks.ShowRegisterDetails = [this](const QString& id) { ShowRegisterDetails(id); };
    hooks.AskWritePending = [this] { return AskQuestion(5, 63); };
    hooks.AskSave = [this] { return AskQuestion(6, 85); };
    hooks.AskPassword = [this] { return AskPassword(); };
    hooks.RefreshPage = [] {
        if (FormMain)
            FormMain->RefreshConfigurationPage();
    };
    hooks.SaveConfiguration = [this](const RegisterIdentificationList& registers) {
        SaveConfigurationFile(registers);
    };
    ConfigurationPage::BeginPage(std::move(hooks), this);
    ConfigurationPage::SetBusyCursorHook(ShowBusyCursor);
}

bool TFrameConfiguration::OwnsPageModel() const {
    // The page can belong to another frame. Each handler that acts on the page checks this first
    // and does nothing when this frame is not the owner.
    return ConfigurationPage::PageOwner() == this;
}

// Monitoring, and any value not listed, maps to the monitoring grid.
TValueGrid* TFrameConfiguration::GridOf(PageGrid grid) const {
    switch (grid) {
    case PageGrid::Screen:
        return EditorScreen;
    case PageGrid::Related:
        return EditorRelated;
    case PageGrid::Monitoring:
        break;
    }
    return ListMonitoring;
}

void TFrameConfiguration::ShowGrid(PageGrid grid) {
    // Refills a grid from the page module's content whenever the module reports that grid filled.
    GridOf(grid)->SetRows(ConfigurationPage::GridContent(grid));
}

QString TFrameConfiguration::SpecialFontName() const {
    return CurrentDeviceRef().Identification.SpecialFontName;
}

// Rebuilds the category panels and the node-to-screen map, skipping null categories and screens.
// Each panel is sized from its category's screen count, nulls included.
void TFrameConfiguration::BuildCategories(const InterfaceStructure& interface) {
    PanelCategories->Clear();
    screenOfNode.clear();
    GroupCategories->setTitle(TranslateKnownText(CurrentDeviceRef().About.ComercialName));

    QTreeWidgetItem* firstNode = nullptr;
    for (const auto& category : interface.Categories) {
        if (!category)
            continue;
        TCategoryPanel* panel =
            PanelCategories->AddPanel(TranslateKnownText(category->CategoryInformation.ExpandedName),
                                      static_cast<int>(category->Screens.size()));
        QTreeWidget* tree = panel->Tree;
        for (const auto& screen : category->Screens) {
            if (!screen)
                continue;
            auto* node =
                new QTreeWidgetItem(tree, {TranslateKnownText(screen->ScreenInformation.ExpandedName)});
            screenOfNode.insert(node, screen);
            if (!firstNode)
                firstNode = node;
        }
        // A click acts as a change to the selected node; the change comes
        // after the current screen was left.
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current) { ScreenChosen(current, true); });
        // Clicking a different node fires both signals; the second call finds that screen already
        // current and returns.
        connect(tree, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* node) { ScreenChosen(node, true); });
    }
    // The first screen is made current with the tree's signals blocked, so no leave runs.
    // ScreenChosen is then called without leaving, since no screen is shown yet.
    if (firstNode) {
        {
            const QSignalBlocker quiet(firstNode->treeWidget());
            firstNode->treeWidget()->setCurrentItem(firstNode);
        }
        ScreenChosen(firstNode, false);
    }
    if (!PanelCategories->Panels().isEmpty())
        PanelCategories->ScrollToPanel(PanelCategories->Panels().constFirst());
}

// Unknown nodes, null screens and the screen already shown are ignored.
void TFrameConfiguration::ScreenChosen(QTreeWidgetItem* node, bool leaveFirst) {
    if (!OwnsPageModel())
        return;
    const auto found = screenOfNode.constFind(node);
    if (found == screenOfNode.cend())
        return;
    const Ptr<InterfaceScreen> screen = found.value();
    if (!screen || screen == CurrentScreen())
        return;
    // Leaving can ask questions in modal prompts, and during them this frame may be destroyed or
    // lose the page. Both are checked again before the new screen is read.
    const QPointer<TFrameConfiguration> self(this);
    // No timer acts while the screen is left (its questions wait for the
    // user) and the new one is read.
    PageOperation guard(false);
    if (leaveFirst)
        LeaveScreen();
    if (!self || !OwnsPageModel())
        return;
    // The screen is made current before its title is written, because ShowScreenTitle reads
    // CurrentScreen. A failure is shown only if the frame still exists.
    try {
        PageOperation busy;
        ConfigurationPage::SetCurrentScreen(screen);
        ShowScreenTitle();
        ConfigurationPage::ShowScreen(screen);
    } catch (const std::exception& failure) {
        if (self)
            ShowFailure(failure);
    }
}

void TFrameConfiguration::ShowScreen(const Ptr<InterfaceScreen>& screen) {
    PageOperation busy;
    ConfigurationPage::ShowScreen(screen);
}

// Clears the description and writes the current screen's translated name followed by two line
// breaks; with no current screen, the description stays empty.
void TFrameConfiguration::ShowScreenTitle() {
    EditDescription->clear();
    const Ptr<InterfaceScreen> screen = CurrentScreen();
    if (!screen)
        return;
    QTextCursor cursor(EditDescription->document());
    cursor.insertText(TranslateKnownText(screen->ScreenInformation.ExpandedName), TextFormat(true, 12));
    cursor.insertText(QStringLiteral("\n\n"), TextFormat(false));
}

void TFrameConfiguration::ShowRegisterDetails(const QString& uniqueIdentifier) {
    ShowRegisterDetailsIn(EditDescription, uniqueIdentifier, SpecialFontName());
}

// Categories are rebuilt only while a screen is shown. Titles and headers take the current
// language, both parameter grids are cleared and the screen is shown again. The description ends
// up holding the device description, and the log is cleared.
void TFrameConfiguration::RetranslatePage() {
    if (CurrentScreen())
        BuildCategories(findInterfaceDescription(CurrentDeviceRef().Identification));
    GroupScreenRegisters->setTitle(GetText(9));
    for (TValueGrid* grid : {EditorScreen, EditorRelated, ListMonitoring})
        grid->SetTitles(GetText(10), GetText(11));
    GroupRelatedRegisters->setTitle(GetText(12));
    ConfigurationPage::ClearGrid(PageGrid::Screen);
    ConfigurationPage::ClearGrid(PageGrid::Related);
    ShowScreen(CurrentScreen());
    GroupDescription->setTitle(GetText(8));
    EditDescription->clear();
    QTextCursor cursor(EditDescription->document());
    cursor.insertText(TranslateKnownText(CurrentDeviceRef().About.Description), TextFormat(false, 12));
    GroupMonitoring->setTitle(GetText(62));
    MemoLog->clear();
}

void TFrameConfiguration::ReadUnknownValues(const RegisterIdentificationList& registers) {
    ConfigurationPage::ReadUnknownValues(registers);
}

// Grids other than these three are ignored.
void TFrameConfiguration::FillEditor(TValueGrid* grid, const RegisterIdentificationList& registers) {
    if (grid == EditorScreen)
        ConfigurationPage::FillEditor(PageGrid::Screen, registers);
    else if (grid == EditorRelated)
        ConfigurationPage::FillEditor(PageGrid::Related, registers);
    else if (grid == ListMonitoring)
        ConfigurationPage::FillEditor(PageGrid::Monitoring, registers);
}

bool TFrameConfiguration::ReportCommunicationResult(int kind) {
    return ConfigurationPage::ReportCommunicationResult(kind);
}

void TFrameConfiguration::ReportMessage(const QString& text) {
    ConfigurationPage::ReportMessage(text);
}

// Grid row 1 holds the page's first register, so rows shift down by one: row 3 edits index 2. A
// changed decimal point starts Timer1 for a delayed write.
void TFrameConfiguration::EditorScreenEdited(int row, const QString& text) {
    if (!OwnsPageModel())
        return;
    ConfigurationPage::SetScreenValue(row - 1, text);
    try {
        if (ConfigurationPage::DecimalPointChanged(row - 1))
            Timer1->start();
    } catch (...) {
        // A row that cannot be inspected starts nothing.
    }
}

// The page decides what a validation does to the refresh timer: nothing, stop it, refresh now if
// the page is free, or restart its full delay.
void TFrameConfiguration::EditorScreenValidated(int row) {
    if (!OwnsPageModel())
        return;
    try {
        switch (ConfigurationPage::ValidationEvent(row - 1)) {
        case ConfigurationPage::RefreshRequest::None:
            break;
        case ConfigurationPage::RefreshRequest::Stop:
            TimerRefresh->stop();
            break;
        case ConfigurationPage::RefreshRequest::RunNow:
            if (ConfigurationPage::RefreshDue())
                RefreshTick();
            else
                TimerRefresh->start(); // tried again once the page is free
            break;
        case ConfigurationPage::RefreshRequest::Restart:
            TimerRefresh->stop();
            TimerRefresh->start();
            break;
        }
    } catch (...) {
        // A row that cannot be inspected starts nothing.
    }
}

// Row 0 and rows without a key show nothing, and a click in column 0 moves the current cell to
// column 1 of the same row instead.
void TFrameConfiguration::EditorSelectCell(TValueGrid* grid, int row, int column) {
    if (!OwnsPageModel() || row < 1 || grid->Key(row).isEmpty())
        return;
    if (column == 0) {
        grid->setCurrentCell(row, 1);
        return;
    }
    const QString id = ConfigurationPage::SelectedRegister(
        grid == EditorScreen ? PageGrid::Screen : PageGrid::Related, row - 1);
    if (id.isEmpty())
        return;
    try {
        ShowRegisterDetails(id);
    } catch (const std::exception& failure) {
        ShowFailure(failure);
    }
}

// While the page is busy, the timer keeps running and the next tick tries again. Otherwise the
// timer stops for the duration of the tick and its interval is recomputed from the connection type
// and the current interval. It restarts only if the frame survived the tick.
void TFrameConfiguration::MonitoringTick() {
    if (!OwnsPageModel() || !ConfigurationPage::MonitoringDue())
        return; // the timer keeps running and tries again
    TimerMonitoring->stop();
    TimerMonitoring->setInterval(ConfigurationPage::MonitoringInterval(
        GetCommunicationSettings().ConnectionType, TimerMonitoring->interval()));
    const QPointer<TFrameConfiguration> self(this);
    try {
        ConfigurationPage::MonitoringTick();
    } catch (...) {
        // Monitoring shows no messages; the next tick tries again.
    }
    if (self)
        TimerMonitoring->start();
}

// Acts once per start: the timer stops before refreshing and only starts again when something
// starts it anew.
void TFrameConfiguration::RefreshTick() {
    if (!OwnsPageModel() || !ConfigurationPage::RefreshDue())
        return; // the timer keeps running and tries again
    TimerRefresh->stop();
    const QPointer<TFrameConfiguration> self(this);
    try {
        ConfigurationPage::RefreshScreen();
    } catch (const std::exception& failure) {
        if (self)
            ShowFailure(failure);
    }
}

// Stopped first, then restarted each interval while the page is busy, so the write happens once,
// at the first tick that finds the page free.
void TFrameConfiguration::DecimalPointTick() {
    Timer1->stop();
    if (!OwnsPageModel())
        return;
    if (!ConfigurationPage::DecimalPointWriteDue()) {
        Timer1->start(); // tried again once the page is free
        return;
    }
    ConfigurationPage::DecimalPointWrite();
}

Ptr<InterfaceScreen> TFrameConfiguration::CurrentScreen() {
    return ConfigurationPage::CurrentScreen();
}

RegisterIdentificationList TFrameConfiguration::ShownRegisters() {
    return ConfigurationPage::ShownRegisters();
}

QString TFrameConfiguration::ReadAccessPassword() {
    return ConfigurationPage::ReadAccessPassword();
}

bool TFrameConfiguration::DecimalPointArmed() {
    return ConfigurationPage::DecimalPointArmed();
}

void TFrameConfiguration::WriteAll() {
    if (!OwnsPageModel())
        return;
    // The password check comes before the busy cursor, but no timer acts
    // while it waits for the instrument or the user.
    PageOperation guard(false);
    ConfigurationPage::WriteAll();
}

// Unlike WriteAll, there is no ownership check and the busy cursor is shown.
bool TFrameConfiguration::WriteScreen() {
    PageOperation busy;
    return ConfigurationPage::WriteScreen();
}

void TFrameConfiguration::ApplyScreen() {
    if (!OwnsPageModel())
        return;
    try {
        PageOperation busy;
        ConfigurationPage::ApplyScreen();
    } catch (const std::exception& failure) {
        ShowFailure(failure);
    }
}

// Leaving and saving can ask questions, so they hold the timers off without the busy cursor; a
// failure is shown in a message box instead of propagating.
void TFrameConfiguration::LeaveScreen() {
    if (!OwnsPageModel())
        return;
    try {
        PageOperation guard(false);
        ConfigurationPage::LeaveScreen();
    } catch (const std::exception& failure) {
        ShowFailure(failure);
    }
}

void TFrameConfiguration::SaveOnLeave() {
    if (!OwnsPageModel())
        return;
    try {
        PageOperation guard(false);
        ConfigurationPage::SaveOnLeave();
    } catch (const std::exception& failure) {
        ShowFailure(failure);
    }
}

bool TFrameConfiguration::CheckDevicePassword() {
    PageOperation guard(false);
    return ConfigurationPage::CheckPagePassword();
}

qint64 TFrameConfiguration::EditedValue(const QString& uniqueIdentifier) const {
    return ConfigurationPage::EditedValue(uniqueIdentifier);
}

RegisterIdentificationList
TFrameConfiguration::ChangedRegisters(const RegisterIdentificationList& registers,
                                      ConfigurationPage::ValueReference reference) const {
    return ConfigurationPage::ChangedRegisters(registers, reference);
}

RegisterIdentificationList
TFrameConfiguration::PendingWrites(ConfigurationPage::ValueReference reference) const {
    return ConfigurationPage::PendingWrites(reference);
}

bool TFrameConfiguration::ValidateValues(const RegisterIdentificationList& registers,
                                         const QList<qint64>& values) const {
    return ConfigurationPage::ValidateValues(registers, values);
}

// Any result except rejection counts as yes.
bool TFrameConfiguration::AskQuestion(int caption, int message) {
    TDialog dialog(window(), 0, 1);
    dialog.SetTextIds(caption, message, 10);
    return runPrompt(dialog) != QDialog::Rejected;
}

// A rejected prompt gives no value, which is distinct from an empty password.
std::optional<QString> TFrameConfiguration::AskPassword() {
    TDialog dialog(window(), 1, 0);
    dialog.SetTextIds(6, 116, 61);
    if (runPrompt(dialog) == QDialog::Rejected)
        return std::nullopt;
    return dialog.InputText();
}

// Asks for a file name with the "cfg" extension over this window, and uses the same cursor helper
// as the page module.
void TFrameConfiguration::SaveConfigurationFile(const RegisterIdentificationList& registers) {
    SaveConfigurationHooks hooks;
    hooks.askFileName = [this] { return AskSaveFileName(window(), QStringLiteral("cfg")); };
    hooks.setBusyCursor = ShowBusyCursor;
    SaveConfiguration(registers, hooks);
}

// The exception text is read as local 8-bit and shown over the top-level window.
void TFrameConfiguration::ShowFailure(const std::exception& failure) {
    ShowMessageBox(window(), QString::fromLocal8Bit(failure.what()));
}

void TFrameConfiguration::AppendLog(const QString& text) {
    AppendMemoText(MemoLog, text);
}

// Maximised, the related and monitoring panels grow from 100 to 200 high, the description from 200
// to 400 wide, and the log from 104 to 200 high.
void TFrameConfiguration::ApplyWindowGeometry(bool maximised) {
    PanelRelatedRegisters->setFixedHeight(maximised ? 200 : 100);
    PanelDescription->setFixedWidth(maximised ? 400 : 200);
    PanelMonitoring->setFixedHeight(maximised ? 200 : 100);
    PanelLog->setFixedHeight(maximised ? 200 : 104);
}
