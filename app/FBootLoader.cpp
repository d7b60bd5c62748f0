/*
 * Runs one firmware update for the instrument the program currently has. The constructor builds
 * the device panel, the firmware list and two progress displays, fills them from the current
 * device and lists the default firmware folder. Selecting a file enables the apply button, and
 * Enter or a double click in the list reach the same handler. ButtonAplicarFirmwareClick blocks
 * reentry with updateRunning and hands over to RunUpdate. RunUpdate checks the password, opens the
 * file through the reflash library and runs its steps in order, logging each one. A timer moves
 * the time-based bar while the library's own progress arrives through ShowLibraryProgress, and a
 * message box reports the outcome before the window closes.
 */
#include "FBootLoader.h"

#include "AppPrompts.h"
#include "DDialog.h"
#include "DevicePassword.h"
#include "DevicePicture.h"
#include "FirmwareFiles.h"
#include "Log.h"
#include "MemoText.h"
#include "ReflashDll.h"
#include "ReflashProgressRelay.h"
#include "Settings.h"
#include "Translation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The time-based bar: 20 ticks of 5 % each.
constexpr int ProgressTicksToFull = 20;
// At ProgressIntervalMs (350 ms) per tick, the bar reaches 100 % after 20 ticks, about 7 seconds,
// whatever the library is doing.
constexpr int ProgressPerTick = 5;

// The bootloader enumerates under these USB identifiers.
constexpr quint16 BootloaderVendorId = 0x2044;
constexpr quint16 BootloaderProductId = 0x0810;
// Passed to the library's open call, which ignores it.
constexpr quint8 ReservedOpenValue = 100;

// While a library step blocks the window thread, it runs the window's
// messages through this: the progress timer fires and the log repaints.
void REFLASH_CALL pumpWindowMessages(void*) {
    QCoreApplication::processEvents();
}

// The label is owned by the given parent, so Qt deletes it with that parent; only the object name
// is set here.
QLabel* newLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

// Turns a fraction of a day into clock text by scaling to milliseconds and clamping into one day.
// For example, 0.5 gives 43200000 ms and "12:00:00"; a negative value gives "00:00:00"; 1.5 is cut
// to 86399999 ms, "23:59:59".
QString clockText(double days) {
    const qint64 milliseconds = std::clamp<qint64>(qRound64(days * 86400000.0), 0, 86399999);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds))
        .toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TFormBootLoader::TFormBootLoader(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormBootLoader"));

    // Device panel.
    auto* devicePanel = new QGroupBox(this);
    devicePanel->setObjectName(QStringLiteral("PanelDispositivo"));
    auto* deviceLayout = new QGridLayout(devicePanel);
    LabelTituloDispositivos = newLabel(QStringLiteral("LabelTituloDispositivos"), devicePanel);
    QFont titleFont = LabelTituloDispositivos->font();
    titleFont.setBold(true);
    LabelTituloDispositivos->setFont(titleFont);
    Image1 = newLabel(QStringLiteral("Image1"), devicePanel);
    Image1->setFixedSize(128, 128);
    Image1->setAlignment(Qt::AlignCenter);
    LabelTextoNome = newLabel(QStringLiteral("LabelTextoNome"), devicePanel);
    LabelNome = newLabel(QStringLiteral("LabelNome"), devicePanel);
    LabelTextoFirmware = newLabel(QStringLiteral("LabelTextoFirmware"), devicePanel);
    LabelFirmware = newLabel(QStringLiteral("LabelFirmware"), devicePanel);
    LabelTextoModelo = newLabel(QStringLiteral("LabelTextoModelo"), devicePanel);
    LabelModelo = newLabel(QStringLiteral("LabelModelo"), devicePanel);
    // The title spans all three columns, and the picture spans four rows of column 0. The name,
    // firmware and model pairs take rows 1 to 3 of columns 1 and 2.
    deviceLayout->addWidget(LabelTituloDispositivos, 0, 0, 1, 3);
    deviceLayout->addWidget(Image1, 1, 0, 4, 1);
    deviceLayout->addWidget(LabelTextoNome, 1, 1);
    deviceLayout->addWidget(LabelNome, 1, 2);
    deviceLayout->addWidget(LabelTextoFirmware, 2, 1);
    deviceLayout->addWidget(LabelFirmware, 2, 2);
    deviceLayout->addWidget(LabelTextoModelo, 3, 1);
    deviceLayout->addWidget(LabelModelo, 3, 2);
    // Column 2 holds the values and row 4 is empty, so extra width goes to the values and extra
    // height collects below the pairs.
    deviceLayout->setColumnStretch(2, 1);
    deviceLayout->setRowStretch(4, 1);

    // Firmware panel.
    auto* firmwarePanel = new QGroupBox(this);
    firmwarePanel->setObjectName(QStringLiteral("PanelFirmwares"));
    auto* firmwareLayout = new QGridLayout(firmwarePanel);
    LabelTituloFirmwares = newLabel(QStringLiteral("LabelTituloFirmwares"), firmwarePanel);
    LabelTituloFirmwares->setFont(titleFont);
    LbFirmwares = new QListWidget(firmwarePanel);
    LbFirmwares->setObjectName(QStringLiteral("LbFirmwares"));
    ButtonBrowseFirmwares = new QPushButton(QStringLiteral("..."), firmwarePanel);
    ButtonBrowseFirmwares->setObjectName(QStringLiteral("ButtonBrowseFirmwares"));
    ButtonBrowseFirmwares->setFixedWidth(32);
    // Not auto-default, so the button does not become the dialog's default when it gets focus.
    ButtonBrowseFirmwares->setAutoDefault(false);
    ButtonAplicarFirmware = new QPushButton(firmwarePanel);
    ButtonAplicarFirmware->setObjectName(QStringLiteral("ButtonAplicarFirmware"));
    ButtonAplicarFirmware->setAutoDefault(false);
    firmwareLayout->addWidget(LabelTituloFirmwares, 0, 0);
    firmwareLayout->addWidget(ButtonBrowseFirmwares, 0, 1);
    firmwareLayout->addWidget(LbFirmwares, 1, 0, 1, 2);
    firmwareLayout->addWidget(ButtonAplicarFirmware, 2, 0, 1, 2);

    // Progress: the time-based bar, then what the library itself reports.
    prbProgresso = new QProgressBar(this);
    prbProgresso->setObjectName(QStringLiteral("prbProgresso"));
    LabelLibraryStep = newLabel(QStringLiteral("LabelLibraryStep"), this);
    prbLibraryProgress = new QProgressBar(this);
    prbLibraryProgress->setObjectName(QStringLiteral("prbLibraryProgress"));
    // The library reports a percent, so this bar is fixed at 0 to 100; ShowLibraryProgress bounds
    // incoming values into that range.
    prbLibraryProgress->setRange(0, 100);
    prbLibraryProgress->setValue(0);
    prbLibraryProgress->setMaximumWidth(160);
    LabelTimeLeft = newLabel(QStringLiteral("LabelTimeLeft"), this);
    auto* libraryRow = new QHBoxLayout;
    libraryRow->addWidget(LabelLibraryStep, 1);
    libraryRow->addWidget(prbLibraryProgress);
    libraryRow->addWidget(LabelTimeLeft);

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setMinimumHeight(140);

    // Started only by RunUpdate once the device has entered bootloader mode; each timeout runs
    // TimerProgressoTimer.
    TimerProgresso = new QTimer(this);
    TimerProgresso->setObjectName(QStringLiteral("TimerProgresso"));

    auto* panels = new QHBoxLayout;
    panels->addWidget(devicePanel, 1);
    panels->addWidget(firmwarePanel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels);
    layout->addWidget(prbProgresso);
    layout->addLayout(libraryRow);
    layout->addWidget(MemoLog, 1);
    resize(640, 480);

    connect(ButtonBrowseFirmwares, &QPushButton::clicked, this, &TFormBootLoader::ButtonBrowseFirmwaresClick);
    connect(ButtonAplicarFirmware, &QPushButton::clicked, this, &TFormBootLoader::ButtonAplicarFirmwareClick);
    // Follows selection changes rather than clicks, so keyboard moves also update the apply button
    // and SelectedFirmware.
    connect(LbFirmwares, &QListWidget::itemSelectionChanged, this, &TFormBootLoader::LbFirmwaresClick);
    // A double click starts the update directly; ButtonAplicarFirmwareClick ignores it while an
    // update runs.
    connect(LbFirmwares, &QListWidget::itemDoubleClicked, this, &TFormBootLoader::ButtonAplicarFirmwareClick);
    connect(TimerProgresso, &QTimer::timeout, this, &TFormBootLoader::TimerProgressoTimer);
    // Lets eventFilter see the list's key presses before the list does, so Return and Enter can be
    // caught.
    LbFirmwares->installEventFilter(this);

    // Creation.
    ButtonAplicarFirmware->setEnabled(false);
    UpdateSucceeded = false;
    ProgressTicks = 0;
    prbProgresso->setRange(0, 100);
    prbProgresso->setValue(0);
    TimerProgresso->stop();

    device = GetCurrentDevice();
    Image1->setPixmap(QPixmap(DevicePicturePath(device.About.ProductName))
                          .scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    LabelNome->setText(TranslateKnownText(device.About.ComercialName));
    LabelFirmware->setText(QString::number(GetDeviceHardwareVersion()));
    LabelModelo->setText(device.About.ProductName);
    setWindowTitle(QStringLiteral("Bootloader"));
    LabelTituloDispositivos->setText(GetText(1184));
    LabelTituloFirmwares->setText(GetText(1185));
    LabelTextoNome->setText(GetText(1186));
    LabelTextoFirmware->setText(GetText(1187));
    LabelTextoModelo->setText(GetText(1188));
    ButtonAplicarFirmware->setText(GetText(1189));

    // The folder must be set before listing, because ListFirmwareFolder reads FirmwareFolder.
    FirmwareFolder = DefaultFirmwareFolder();
    ListFirmwareFolder();
    MemoLog->clear();
}

// Stops the progress relay and removes the message pump, so the library no longer processes events
// for a window that is gone. It also drops a busy cursor that is still pushed.
TFormBootLoader::~TFormBootLoader() {
    StopReflashProgress();
    ReflashSetMessagePump(nullptr, nullptr);
    SetHourglass(false);
}

// Appends to the list without clearing it; a caller that changes the folder clears the list first.
void TFormBootLoader::ListFirmwareFolder() {
    LbFirmwares->addItems(FirmwareFileNames(FirmwareFolder));
}

// The chooser starts at the default folder, not the current one. Cancelling gives an empty answer
// and leaves the folder and the list as they were.
void TFormBootLoader::ButtonBrowseFirmwaresClick() {
    const QString chosen = AskFolder(this, DefaultFirmwareFolder());
    if (chosen.isEmpty())
        return;
    ButtonAplicarFirmware->setEnabled(false);
    // Adds the trailing separator when it is missing: "/fw" becomes "/fw/", while "/fw/" stays as
    // it is.
    FirmwareFolder = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    LbFirmwares->clear();
    ListFirmwareFolder();
}

// Applying is enabled only for a selected item while no update runs. With no selection,
// SelectedFirmware keeps its last value but the button is off.
void TFormBootLoader::LbFirmwaresClick() {
    const QListWidgetItem* item = LbFirmwares->currentItem();
    if (item && item->isSelected()) {
        ButtonAplicarFirmware->setEnabled(!updateRunning);
        SelectedFirmware = item->text();
    } else {
        ButtonAplicarFirmware->setEnabled(false);
    }
}

// Return or Enter in the list start the update and are consumed, so the list never handles them;
// all other events go on to the default filtering.
bool TFormBootLoader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LbFirmwares && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ButtonAplicarFirmwareClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormBootLoader::Log(const QString& text) {
    AppendMemoText(MemoLog, text);
}

void TFormBootLoader::LogText(int identifier) {
    Log(FormatLogLine(QDateTime::currentDateTime(), GetText(identifier)));
}

// QApplication stacks override cursors, so every push needs exactly one pop. The hourglass flag
// turns repeated calls with the same value into no-ops: true, false, false restores only once.
void TFormBootLoader::SetHourglass(bool busy) {
    if (busy == hourglass)
        return;
    hourglass = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormBootLoader::SetUpdateButtonsEnabled(bool enabled) {
    ButtonAplicarFirmware->setEnabled(enabled);
    ButtonBrowseFirmwares->setEnabled(enabled);
}

bool TFormBootLoader::CheckDevicePassword() {
    // The shared check gets the number of attempts and a prompt. The prompt returns the typed
    // text, or no value when the dialog is rejected.
    return ::CheckDevicePassword(PasswordReadAttempts, [this]() -> std::optional<QString> {
        TDialog dialog(this, 1, 0);
        dialog.SetTextIds(6, 116, 61);
        if (RunModalDialog(dialog) == QDialog::Rejected)
            return std::nullopt;
        return dialog.InputText();
    });
}

void TFormBootLoader::ButtonAplicarFirmwareClick() {
    // The library pumps window messages during its steps; a double click or
    // Enter in the list must not start a second update from there.
    if (updateRunning)
        return;
    // Cleared again after RunUpdate returns, which covers its early returns; RunUpdate itself also
    // clears it before closing the window.
    updateRunning = true;
    RunUpdate();
    updateRunning = false;
}

void TFormBootLoader::RunUpdate() {
    // A refused or cancelled password ends the update here, before anything is logged.
    if (!CheckDevicePassword()) {
        SetHourglass(false);
        return;
    }
    Log(LogSeparatorText);
    LogText(1196);

    const QString path = FirmwareFilePath(FirmwareFolder, SelectedFirmware);
    // The configured port text is turned into a number. On failure, SerialPortNumber fills
    // portProblem, which is shown, and the update ends before the library is touched.
    const QString portName = QString::fromLocal8Bit(GetCommunicationSettings().Port.data());
    QString portProblem;
    const std::optional<int> number = SerialPortNumber(portName, &portProblem);
    if (!number) {
        ShowMessageBox(this, portProblem);
        return;
    }
    portNumber = static_cast<quint8>(*number);

    LogText(1197);
    // If the library cannot start, the failure is logged and nothing else is tried.
    if (!ReflashInit()) {
        LogText(1211);
        return;
    }
    // From here on, the library runs pumpWindowMessages during its blocking steps; this is why
    // reentry and closing are guarded.
    ReflashSetMessagePump(pumpWindowMessages, nullptr);

    // modelName lives until the method ends, so the pointers passed to both library calls that
    // take it stay valid.
    const QByteArray modelName = LabelModelo->text().toLocal8Bit();
    modelIdentifier = ReflashGetKeldaIDFromName(modelName.constData());
    ReflashSetCommPort(portNumber);
#ifndef Q_OS_WIN
    // Here a port is a device path, not a COM number: the library is given
    // the path, listed under the recognised model so that its port checks
    // find the instrument there.
    ReflashSetPortName(portName.toLocal8Bit().constData(), modelName.constData());
#endif
    // The whole path: cutting it to a fixed length would name another file.
    const QByteArray nativePath = path.toLocal8Bit();
    ReflashOpen(nativePath.constData(), ReservedOpenValue, modelIdentifier);
    // Texts for the final message box. They keep these defaults unless a step changes them: a
    // failed step sets finalText to 1191, and a verified update sets 1194 and 1195.
    int finalCaption = 1190;
    int finalText = 1210;

    if (ReflashGetError() != 0) {
        LogText(1210);
        return;
    }
    prbProgresso->setValue(0);
    // The buttons stay off through the steps, and each early return after this point turns them
    // back on.
    SetUpdateButtonsEnabled(false);

    if (!ReflashIsValidFirmwareFile(modelIdentifier)) {
        LogText(1210);
        SetUpdateButtonsEnabled(true);
        return;
    }
    if (!AskWarningYesNo(this, GetText(1192), GetText(1193))) {
        LogText(1209);
        SetUpdateButtonsEnabled(true);
        return;
    }

    // Progress reports from the library reach ShowLibraryProgress through the relay, on this
    // window.
    StartReflashProgress(this, [this](int percent, int step, double timeLeftDays) {
        ShowLibraryProgress(percent, step, timeLeftDays);
    });
    SetHourglass(true);
    LogText(1198);
    bool stepsDone = false;
    if (!ReflashEnterBootloaderMode(0, 0)) {
        LogText(1208);
        finalText = 1191;
    } else {
        // The time-based bar restarts from zero only once the device is in bootloader mode.
        ProgressTicks = 0;
        TimerProgresso->start(ProgressIntervalMs);
        // The device is selected by the bootloader's USB identifiers together with the bootloader
        // ID the library gives for the model.
        ReflashSelectDevice(BootloaderVendorId, BootloaderProductId, ReflashGetBootloaderID(modelIdentifier));
        LogText(1199);
        if (!ReflashInitBootloaderMode()) {
            LogText(1207);
        } else {
            LogText(1200);
            if (!ReflashEraseMemory()) {
                LogText(1206);
            } else {
                // Writing, the program size and the return to application mode run in that order.
                // The first failure logs its own text and leaves stepsDone false.
                LogText(1201);
                if (!ReflashWriteMemory())
                    LogText(1205);
                else if (!ReflashWriteProgramSize(0))
                    LogText(1204);
                else if (!ReflashEnterAppMode(0, 0))
                    LogText(1203);
                else
                    stepsDone = true;
            }
        }
        // Any failed step after bootloader entry gives the same final text as a failed entry.
        if (!stepsDone)
            finalText = 1191;
    }

    if (stepsDone) {
        // Verification runs only after every step succeeded. Only a passing check sets
        // UpdateSucceeded, which later lets FormClose hide the window.
        if (ReflashVerifyFirmwareUpdate()) {
            SetHourglass(false);
            UpdateSucceeded = true;
            finalCaption = 1194;
            finalText = 1195;
            LogText(1202);
        } else {
            SetHourglass(false);
        }
    }

    // Every path that got past the confirmation ends here: the bar shows full, the timer and relay
    // stop, and the result is reported before the window closes.
    SetHourglass(false);
    prbProgresso->setValue(100);
    TimerProgresso->stop();
    StopReflashProgress();
    ShowCaptionedMessageBox(this, GetText(finalCaption), GetText(finalText));
    // Cleared before close(), because closeEvent refuses to close while an update runs.
    updateRunning = false;
    close();
    SetUpdateButtonsEnabled(true);
}

// step is not used; the step text comes from the library instead. A percent of 120 shows as 100,
// and -5 shows as 0.
void TFormBootLoader::ShowLibraryProgress(int percent, int step, double timeLeftDays) {
    Q_UNUSED(step);
    // Read here, on the window thread: the text lies in a buffer the library
    // reuses on its next call.
    const char* description = ReflashGetUpdateStepDescription();
    if (description)
        LabelLibraryStep->setText(QString::fromLocal8Bit(description).trimmed());
    prbLibraryProgress->setValue(qBound(0, percent, 100));
    LabelTimeLeft->setText(clockText(timeLeftDays));
}

// Each of the first 20 ticks raises the bar by 5, giving 5, 10, … 100; the tick after that sets
// the maximum and stops the timer. processEvents lets the window repaint, since ticks arrive from
// inside library steps.
void TFormBootLoader::TimerProgressoTimer() {
    if (ProgressTicks < ProgressTicksToFull) {
        prbProgresso->setValue(ProgressPerTick * (ProgressTicks + 1));
        ++ProgressTicks;
    } else {
        prbProgresso->setValue(prbProgresso->maximum());
        TimerProgresso->stop();
    }
    QCoreApplication::processEvents();
}

// After a successful update the window is hidden as well as closed.
void TFormBootLoader::FormClose() {
    if (UpdateSucceeded)
        hide();
}

// A close during an update is refused, whether it comes from the close box or from a pumped
// message.
void TFormBootLoader::closeEvent(QCloseEvent* event) {
    if (updateRunning) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TFormBootLoader::reject() {
    // Escape, like the close box, waits for the running update.
    if (updateRunning)
        return;
    QDialog::reject();
}
