// TFormConnectionParameters: the dialog in which the user chooses how the
// instrument is reached (a serial port and its line settings, or TCP with
// its protocol, port and host) plus the Modbus address and time-out.
// Confirming stores the settings in memory; they reach default.ini when the
// program closes.
//
// RefreshSerialPort is also run on an instance that is never shown: it
// replaces a stored serial port that is no longer present by the first
// present one. A port is present when it is listed or its path exists as a
// character device; only a path that no longer exists is replaced.
#pragma once

#include "SerialPortChoices.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

class TFormConnectionParameters : public QDialog {
    Q_OBJECT
public:
    explicit TFormConnectionParameters(QWidget* owner);

    void RefreshSerialPort();

    QGroupBox* GroupConnection = nullptr;
    QLabel* LabelConnType = nullptr;
    QComboBox* ComboConnType = nullptr;
    // GroupSerial and GroupTCP share one place; the stack shows the one in
    // front.
    QStackedLayout* ConnectionGroups = nullptr;
    QGroupBox* GroupSerial = nullptr;
    QLabel* LabelPort = nullptr;
    // Entries show a port with its description; their data is the path.
    QComboBox* ComboPort = nullptr;
    // Shown when the chosen port is one this user may not open.
    QLabel* LabelPortAccess = nullptr;
    QLabel* LabelSecondBits = nullptr;
    QComboBox* ComboSecondBits = nullptr;
    QLabel* LabelDataBits = nullptr;
    QComboBox* ComboDataBits = nullptr;
    QLabel* LabelParity = nullptr;
    QComboBox* ComboParity = nullptr;
    QLabel* LabelStopBits = nullptr;
    QComboBox* ComboStopBits = nullptr;
    QGroupBox* GroupTCP = nullptr;
    QLabel* LabelTCPProtocol = nullptr;
    QComboBox* ComboTCPProtocol = nullptr;
    QLabel* LabelTCPPort = nullptr;
    QLineEdit* EditTCPPort = nullptr;
    QLabel* LabelTCPAdress = nullptr;
    QLineEdit* EditTCPAddress = nullptr;
    QGroupBox* GroupModbus = nullptr;
    QLabel* LabelTimeout = nullptr;
    QLineEdit* EditTimeout = nullptr;
    QLabel* LabelModbusAddress = nullptr;
    QLineEdit* EditAddress = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    // Opens the instrument search (DFindInstruments.h).
    QPushButton* ButtonFindInstruments = nullptr;
    // Set when the search's "Use" stored an instrument's settings: the
    // dialog then closes accepted and the caller starts the recognition.
    bool RecognitionRequested = false;

    // Fills ComboPort with the present ports (run by the constructor).
    void FormCreate();
    // Translates the captions, then loads the stored settings into the
    // controls; run each time the dialog is shown.
    void FormShow();
    void ComboConnTypeChange();
    void ComboPortChange();
    // Keeps the design size unless the captions or the port note need more.
    void FitToTexts();
    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonFindInstrumentsClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// RefreshSerialPort on a dialog that is never shown, as the main window and
// the recognition do before they use the link.
void RefreshSerialPort();
