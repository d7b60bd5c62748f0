// The updater's window: the check box, the two buttons and the wizard panel
// that follows an update. Everything it decides lives in KeldaUpdater.
#pragma once

#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TUpdateForm : public QWidget {
    Q_OBJECT

public:
    explicit TUpdateForm(QWidget* parent = nullptr);
    ~TUpdateForm() override;

    QCheckBox* box_check_automatically;
    QPushButton* button_begin;
    QPushButton* button_close;
    // The wizard: its current step and the steps so far.
    QGroupBox* update_wizard;
    QLabel* wizard_status;
    QPlainTextEdit* wizard_log;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void showWizardStatus(const QString& text);
};

// Real message boxes and the default browser for the updater's prompts.
void InstallWidgetPrompts();
