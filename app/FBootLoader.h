// The firmware window: shows the recognised instrument, lists the firmware
// files of a folder, checks the device password and drives the firmware
// library through one update, logging every step with a time stamp. Beside
// the time-based progress bar it shows the library's own progress (step,
// percent, time left), so that a long write never looks like a hang.
#pragma once

#include "DeviceModel.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TFormBootLoader : public QDialog {
    Q_OBJECT
public:
    explicit TFormBootLoader(QWidget* owner);
    ~TFormBootLoader() override;

    // Handlers.
    void ButtonBrowseFirmwaresClick();
    void LbFirmwaresClick();
    void ButtonAplicarFirmwareClick();
    void TimerProgressoTimer();
    void FormClose();

    // Device panel.
    QLabel* LabelTituloDispositivos = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LabelTextoNome = nullptr;
    QLabel* LabelNome = nullptr;
    QLabel* LabelTextoFirmware = nullptr;
    QLabel* LabelFirmware = nullptr;
    QLabel* LabelTextoModelo = nullptr;
    QLabel* LabelModelo = nullptr;
    // Firmware panel.
    QLabel* LabelTituloFirmwares = nullptr;
    QListWidget* LbFirmwares = nullptr;
    QPushButton* ButtonBrowseFirmwares = nullptr;
    QPushButton* ButtonAplicarFirmware = nullptr;
    // Progress and log.
    QProgressBar* prbProgresso = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QTimer* TimerProgresso = nullptr;
    // The library's own progress: the step it reports, its percent and the
    // time it expects the step to take still.
    QLabel* LabelLibraryStep = nullptr;
    QProgressBar* prbLibraryProgress = nullptr;
    QLabel* LabelTimeLeft = nullptr;

    // The folder listed, with a trailing separator.
    QString FirmwareFolder;
    QString SelectedFirmware;
    bool UpdateSucceeded = false;
    int ProgressTicks = 0;
    // The time-based bar moves every this many milliseconds.
    static constexpr int ProgressIntervalMs = 350;
    // Set while an update runs: the library pumps window messages during its
    // steps, and no second update may start from them.
    bool UpdateRunning() const { return updateRunning; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListFirmwareFolder();
    bool CheckDevicePassword();
    void RunUpdate();
    void Log(const QString& text);
    void LogText(int identifier);
    void SetHourglass(bool busy);
    void SetUpdateButtonsEnabled(bool enabled);
    void ShowLibraryProgress(int percent, int step, double timeLeftDays);

    Device device;
    quint16 modelIdentifier = 0;
    quint8 portNumber = 0;
    bool updateRunning = false;
    bool hourglass = false;
};
