// TDialogAbout: the program's name and version and the instruments that the
// loaded descriptions support.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDialogAbout : public QDialog {
    Q_OBJECT
public:
    explicit TDialogAbout(QWidget* owner);

    QLabel* LabelName = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelVersionNumber = nullptr;
    QGroupBox* GroupDevices = nullptr;
    QPlainTextEdit* MemoDevices = nullptr;
    QPushButton* ButtonOk = nullptr;
    QCheckBox* auto_check_updates = nullptr;
    QPushButton* button_search_updates = nullptr;

    // Lists the supported devices and sets the captions; run each time the
    // dialog is shown.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};
