#include "AppPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

AppPrompts replaced;

QString chooseFile(QWidget* parent, const QString& defaultSuffix, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setNameFilters({QStringLiteral("*.%1").arg(defaultSuffix), QStringLiteral("*")});
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetAppPrompts(AppPrompts prompts) {
    replaced = std::move(prompts);
}

void ShowMessageBox(QWidget* parent, const QString& message) {
    if (replaced.message) {
        replaced.message(parent, message);
        return;
    }
    QMessageBox::information(parent, QStringLiteral("Vantrel"), message);
}

PromptAnswer AskWarningOkCancel(QWidget* parent, const QString& message) {
    if (replaced.warningOkCancel)
        return replaced.warningOkCancel(parent, message);
    const auto answer = QMessageBox::warning(parent, QStringLiteral("Vantrel"), message,
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    return answer == QMessageBox::Cancel ? PromptAnswer::Cancel : PromptAnswer::Ok;
}

QString AskOpenFileName(QWidget* parent, const QString& defaultSuffix) {
    if (replaced.openFileName)
        return replaced.openFileName(parent, defaultSuffix);
    return chooseFile(parent, defaultSuffix, QFileDialog::AcceptOpen);
}

QString AskSaveFileName(QWidget* parent, const QString& defaultSuffix) {
    if (replaced.saveFileName)
        return replaced.saveFileName(parent, defaultSuffix);
    return chooseFile(parent, defaultSuffix, QFileDialog::AcceptSave);
}

void ShowCaptionedMessageBox(QWidget* parent, const QString& caption, const QString& message) {
    if (replaced.captionedMessage) {
        replaced.captionedMessage(parent, caption, message);
        return;
    }
    if (replaced.message) {
        replaced.message(parent, message);
        return;
    }
    QMessageBox::information(parent, caption, message);
}

bool AskWarningYesNo(QWidget* parent, const QString& caption, const QString& question) {
    if (replaced.warningYesNo)
        return replaced.warningYesNo(parent, caption, question);
    return QMessageBox::warning(parent, caption, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QString AskFolder(QWidget* parent, const QString& startFolder) {
    if (replaced.folder)
        return replaced.folder(parent, startFolder);
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
}

namespace {

DialogRunner dialogRunner;

} // namespace

void SetDialogRunner(DialogRunner runner) {
    dialogRunner = std::move(runner);
}

int RunModalDialog(QDialog& dialog) {
    if (dialogRunner)
        return dialogRunner(dialog);
    return dialog.exec();
}
