// TFormOptions: the options dialog of the tool bar. It edits the write and
// save policies, the language and the device password held by the settings
// store; the file is written when the program ends.
#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptions(QWidget* owner);

    // The two radio groups: a group box holding one radio button per item;
    // the button group's id of each button is its item index, and
    // checkedId() is -1 when no item is selected.
    QGroupBox* GroupConfiguration = nullptr;
    QButtonGroup* GroupConfigurationItems = nullptr;
    QGroupBox* GroupFiles = nullptr;
    QButtonGroup* GroupFilesItems = nullptr;
    QGroupBox* GroupInterface = nullptr;
    QLabel* LabelLanguage = nullptr;
    QComboBox* ComboLanguage = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* LabelPassword = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // The language index when the dialog was shown.
    int ShownLanguage = -1;

    // Loads the settings into the controls and translates the captions; run
    // each time the dialog is shown.
    void FormShow();
    void ApplyTexts();
    // Makes room for the texts just set: groups as tall as their rows need
    // and as wide as their captions, the rest moved along.
    void FitToTexts();
    void ButtonOkClick();
    void ButtonCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
};
