// The plain message boxes and file choosers of the window program. Every
// window goes through these functions, so tests (and the screenshot run)
// can answer them without a person: a replaced prompt is called in place of
// the modal box.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

enum class PromptAnswer { Ok, Cancel };

struct AppPrompts {
    // A plain message box with an OK button.
    std::function<void(QWidget* parent, const QString& message)> message;
    // A warning box with OK and Cancel.
    std::function<PromptAnswer(QWidget* parent, const QString& message)> warningOkCancel;
    // A standard open-file dialog; an empty result means cancelled.
    std::function<QString(QWidget* parent, const QString& defaultSuffix)> openFileName;
    // A standard save-file dialog; an empty result means cancelled.
    std::function<QString(QWidget* parent, const QString& defaultSuffix)> saveFileName;
    // A message box with its own caption and an OK button; when unset, the
    // message prompt above (if set) is called with the message alone.
    std::function<void(QWidget* parent, const QString& caption, const QString& message)> captionedMessage;
    // A warning box with Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const QString& caption, const QString& question)> warningYesNo;
    // A folder chooser that may create folders; an empty result means
    // cancelled.
    std::function<QString(QWidget* parent, const QString& startFolder)> folder;
};

// Replaces the prompts whose functions are set; the others keep the real
// boxes. An empty AppPrompts restores every real box.
void SetAppPrompts(AppPrompts prompts);

// The real boxes as the functions below run them, built but not shown
// (the screenshot tour shows them).
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& caption,
                                            const QString& message, QMessageBox::StandardButtons buttons);
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& defaultSuffix,
                                            QFileDialog::AcceptMode mode);

void ShowMessageBox(QWidget* parent, const QString& message);
PromptAnswer AskWarningOkCancel(QWidget* parent, const QString& message);
QString AskOpenFileName(QWidget* parent, const QString& defaultSuffix);
QString AskSaveFileName(QWidget* parent, const QString& defaultSuffix);
void ShowCaptionedMessageBox(QWidget* parent, const QString& caption, const QString& message);
bool AskWarningYesNo(QWidget* parent, const QString& caption, const QString& question);
QString AskFolder(QWidget* parent, const QString& startFolder);

class QDialog;

// How the program's own modal dialogs (TDialog questions, the password
// prompt, write confirmations) are run. By default the dialog's exec();
// tests replace it to read the dialog and answer it, returning the result
// exec() would have given (QDialog::Accepted or QDialog::Rejected). An empty
// runner restores the default.
using DialogRunner = std::function<int(QDialog& dialog)>;
void SetDialogRunner(DialogRunner runner);
int RunModalDialog(QDialog& dialog);
