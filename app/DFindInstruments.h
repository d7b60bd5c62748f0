// TFormFindInstruments: the instrument search, opened from the
// communication dialog. The user chooses where to search (a serial port, or
// a host and port over Modbus TCP or RTU over TCP), the addresses, the line
// settings to try and a quick or a full search; the instruments appear as
// they are found, with the model's picture, and "Use" stores the chosen
// one's settings as the communication settings.
//
// The search itself (BusScan.h) runs on a thread of its own, so the window
// stays alive; its progress and finds come back to the window thread as
// queued calls. Stopping, closing the window or choosing an instrument ends
// it within one probe, with the port closed.
#pragma once

#include "BusScan.h"

#include <QDialog>
#include <QList>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedLayout;
class QTableWidget;

class TFormFindInstruments : public QDialog {
    Q_OBJECT
public:
    // target: where the communication dialog points now, as the first
    // choice of where to search.
    TFormFindInstruments(QWidget* owner, const ScanTarget& target);
    ~TFormFindInstruments() override;

    // Translates the captions; run each time the window is shown.
    void FormShow();
    void ComboConnTypeChange();
    void ButtonSearchClick();
    void ButtonStopClick();
    void ButtonUseClick();
    // Closing ends a running search first (within one probe).
    void reject() override;

    bool SearchRunning() const { return worker_.joinable(); }
    // The instruments found by the last search, in the order found.
    const std::vector<FoundInstrument>& Found() const { return found_; }
    // The instrument whose settings "Use" stored.
    const std::optional<FoundInstrument>& ChosenInstrument() const { return chosen_; }
    // What the window's choices ask to search.
    ScanScope CurrentScope() const;

    QGroupBox* GroupWhere = nullptr;
    QLabel* LabelConnType = nullptr;
    QComboBox* ComboConnType = nullptr; // serial, Modbus TCP, Modbus RTU over TCP
    QStackedLayout* TargetPlace = nullptr;
    QLabel* LabelPort = nullptr;
    QComboBox* ComboPort = nullptr;
    QLabel* LabelHost = nullptr;
    QLineEdit* EditHost = nullptr;
    QLabel* LabelTcpPort = nullptr;
    QLineEdit* EditTcpPort = nullptr;
    QLabel* LabelAddresses = nullptr;
    QSpinBox* SpinFirstAddress = nullptr;
    QLabel* LabelAddressesTo = nullptr;
    QSpinBox* SpinLastAddress = nullptr;
    QLabel* LabelAllowance = nullptr;
    QSpinBox* SpinAllowance = nullptr; // turnaround allowance of each probe, milliseconds
    QGroupBox* GroupLine = nullptr;
    QLabel* LabelBauds = nullptr;
    QList<QCheckBox*> CheckBauds;
    QLabel* LabelParities = nullptr;
    QList<QCheckBox*> CheckParities; // even, odd, none: the parity codes 0, 1, 2
    QLabel* LabelStopBits = nullptr;
    QList<QCheckBox*> CheckStopBits; // 1, 2
    QRadioButton* RadioQuick = nullptr;
    QRadioButton* RadioFull = nullptr;
    QProgressBar* ProgressSearch = nullptr;
    QLabel* LabelStatus = nullptr;
    QLabel* LabelTimeLeft = nullptr;
    QTableWidget* TableFound = nullptr;
    QPushButton* ButtonSearch = nullptr;
    QPushButton* ButtonStop = nullptr;
    QPushButton* ButtonUse = nullptr;
    QPushButton* ButtonClose = nullptr;

signals:
    // A search ended (finished, stopped or failed); for tests and the
    // screenshot tour.
    void searchEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowProgress(const ScanProgress& progress);
    void AddFound(const FoundInstrument& instrument);
    void SearchEnded(const ScanOutcome& outcome);
    void StopSearch();
    void UpdateButtons();
    void ShowStatus(const QString& status);
    QList<bool> LineBoxStates() const;

    QList<Device*> descriptions_;
    IdentificationPlan plan_;
    ScanTarget searchedTarget_;
    std::vector<FoundInstrument> found_;
    std::optional<FoundInstrument> chosen_;
    std::atomic<bool> cancel_ = false;
    std::thread worker_;
    // The status of the last search's end, kept across retranslations.
    QString endStatus_;
    // The line setting boxes as the catalogue checked them.
    QList<bool> initialLineBoxes_;
};

// How a found instrument is named in the window: its model, or what it
// answered when no description matches.
QString FoundInstrumentName(const FoundInstrument& instrument);
