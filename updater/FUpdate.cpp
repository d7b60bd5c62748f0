/*
 * TUpdateForm builds its widgets in code and wires the check box and both buttons to
 * KeldaUpdater's SetCheckAutomatically, ButtonBeginOnClick and ButtonCloseOnClick. It also hands
 * KeldaUpdater a set of hooks to show, close and refresh the window, hide the wizard and report
 * its status. The destructor clears those hooks. The first texts are placeholders that refresh()
 * replaces with Localized strings. InstallWidgetPrompts supplies modal message boxes and the
 * desktop browser as the updater's prompts.
 */
#include "FUpdate.h"

#include "KeldaUpdater.h"
#include "UpdaterPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TUpdateForm::TUpdateForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TUpdateForm"));
    setWindowTitle(QStringLiteral("KELDA Updater"));

    box_check_automatically = new QCheckBox(QStringLiteral("Procurar atualizações automaticamente"), this);
    box_check_automatically->setObjectName(QStringLiteral("box_check_automatically"));
    button_begin = new QPushButton(QStringLiteral("Começar atualização"), this);
    button_begin->setObjectName(QStringLiteral("button_begin"));
    button_close = new QPushButton(QStringLiteral("Fechar"), this);
    button_close->setObjectName(QStringLiteral("button_close"));

    update_wizard = new QGroupBox(QStringLiteral("Atualização de software"), this);
    update_wizard->setObjectName(QStringLiteral("update_wizard"));
    wizard_status = new QLabel(update_wizard);
    wizard_status->setWordWrap(true);
    wizard_log = new QPlainTextEdit(update_wizard);
    wizard_log->setReadOnly(true);
    auto* wizardLayout = new QVBoxLayout(update_wizard);
    wizardLayout->addWidget(wizard_status);
    wizardLayout->addWidget(wizard_log);
    // The wizard panel stays hidden until an update is begun.
    update_wizard->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_begin);
    buttons->addWidget(button_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box_check_automatically);
    layout->addWidget(update_wizard);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(480, 200);

    connect(box_check_automatically, &QCheckBox::toggled, this,
            [](bool checked) { SetCheckAutomatically(checked); });
    // Both buttons are disabled while ButtonBeginOnClick runs inside the click. Only Close is
    // enabled again afterwards, so Begin can be used once per window.
    connect(button_begin, &QPushButton::clicked, this, [this] {
        button_begin->setEnabled(false);
        button_close->setEnabled(false);
        wizard_log->clear();
        update_wizard->show();
        ButtonBeginOnClick();
        button_close->setEnabled(true);
    });
    connect(button_close, &QPushButton::clicked, this, [] { ButtonCloseOnClick(); });

    UpdaterWindowHooks hooks;
    // The hooks capture this form, so the destructor resets them to empty ones.
    hooks.showWindow = [this] { show(); };
    hooks.closeWindow = [this] { close(); };
    hooks.refresh = [this] { refresh(); };
    hooks.closeWizard = [this] { update_wizard->hide(); };
    hooks.wizardStatus = [this](const QString& text) { showWizardStatus(text); };
    SetUpdaterWindowHooks(hooks);
}

TUpdateForm::~TUpdateForm() {
    SetUpdaterWindowHooks({});
}

void TUpdateForm::refresh() {
    const QString title = Localized(QStringLiteral("window_title"));
    setWindowTitle(title);
    update_wizard->setTitle(title);
    box_check_automatically->setText(Localized(QStringLiteral("box_check_automatically")));
    button_begin->setText(Localized(QStringLiteral("button_check_updates")));
    button_close->setText(Localized(QStringLiteral("button_close")));
    // Blocks the toggled signal, so loading the saved setting does not call SetCheckAutomatically
    // back with the same value.
    const QSignalBlocker quiet(box_check_automatically);
    box_check_automatically->setChecked(Updater().CheckAutomatically);
}

void TUpdateForm::showWizardStatus(const QString& text) {
    wizard_status->setText(text);
    // The label shows only the latest status, while the log keeps every status so far.
    wizard_log->appendPlainText(text);
}

void TUpdateForm::closeEvent(QCloseEvent* event) {
    // Files are being replaced: closing now would leave the installation
    // half-way.
    if (Updater().WizardRunning) {
        // Ignoring the event keeps the window open, and FormClose is not called.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void InstallWidgetPrompts() {
    UpdaterPrompts prompts;
    prompts.message = [](const QString& caption, const QString& text) {
        // exec() is modal, so the updater waits for the answer before it goes on.
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok);
        box.exec();
    };
    prompts.askYesNo = [](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    prompts.askOkCancel = [](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    };
    prompts.openUrl = [](const QUrl& address) { QDesktopServices::openUrl(address); };
    SetUpdaterPrompts(prompts);
}
