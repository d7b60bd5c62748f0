/*
 * Routes each modal prompt of the window program through a file-local set of replacement
 * functions, and falls back to a real Qt box or file dialog when that prompt has no replacement.
 * The real boxes are built by MakeMessageBox and MakeFileDialog and run by the local helpers
 * runBox and chooseFile, which destroy them once exec() returns. SetAppPrompts swaps the whole
 * replacement set at once. SetDialogRunner and RunModalDialog do the same for the program's own
 * QDialog subclasses. ShowCaptionedMessageBox falls back to the plain message replacement,
 * dropping its caption, before it shows a real box.
 */
#include "AppPrompts.h"

#include "Translation.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QTreeView>

#include <utility>

namespace {

// Starts empty, so until SetAppPrompts is called every function below shows the real box.
AppPrompts replaced;

// Returns an empty string both when the dialog is rejected and when it is accepted with no
// selection, which is the cancel signal the header documents; otherwise only the first selected
// path is returned.
QString chooseFile(QWidget* parent, const QString& defaultSuffix, QFileDialog::AcceptMode mode) {
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(parent, defaultSuffix, mode);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

int runBox(QMessageBox::Icon icon, QWidget* parent, const QString& caption, const QString& message,
           QMessageBox::StandardButtons buttons) {
    // The box lives only for this call. For a box with standard buttons, exec() returns the
    // StandardButton that ended it, which callers compare against QMessageBox values.
    return MakeMessageBox(icon, parent, caption, message, buttons)->exec();
}

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& caption,
                                            const QString& message, QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, caption, message, buttons, parent);
    // The toolkit's own button texts are English; the language files have
    // the program's (the same the program's own dialogs show).
    const std::pair<QMessageBox::StandardButton, StringsList::String> texts[] = {
        {QMessageBox::Ok, 36}, {QMessageBox::Cancel, 37}, {QMessageBox::Yes, 21}, {QMessageBox::No, 19}};
    // button() is null for buttons the box was not given, so only the requested buttons are
    // relabelled; an empty translation keeps the toolkit's text.
    for (const auto& [button, identifier] : texts) {
        QAbstractButton* shown = box->button(button);
        const QString text = GetText(identifier);
        if (shown && !text.isEmpty())
            shown->setText(text);
    }
    return box;
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& defaultSuffix,
                                            QFileDialog::AcceptMode mode) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(mode);
    dialog->setDefaultSuffix(defaultSuffix);
    // With suffix "csv" the filters are "*.csv" and "*", so other files stay choosable; the
    // default suffix makes a typed save name "data" become "data.csv".
    dialog->setNameFilters({QStringLiteral("*.%1").arg(defaultSuffix), QStringLiteral("*")});
    if (mode == QFileDialog::AcceptOpen)
        dialog->setFileMode(QFileDialog::ExistingFile);
    // The toolkit's dialog gives the size, type and date columns too little
    // room for their texts ("17 Dec…:35:42"); widen them to what they show.
    dialog->resize(720, 440);
    // When the dialog has no child of that name, the columns keep the toolkit's widths.
    if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics = files->fontMetrics();
        const int padding = 4 * metrics.averageCharWidth();
        // Day 28, month 12 and time 23:58:58 use two-digit fields, so measuring this sample in the
        // locale's short format gives room for any date the column shows.
        const QString date =
            QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
        files->header()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1023.9 KiB")) + padding);
        files->header()->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("plain text document")) +
                                              padding);
        files->header()->resizeSection(3, metrics.horizontalAdvance(date) + padding);
    }
    return dialog;
}

void SetAppPrompts(AppPrompts prompts) {
    replaced = std::move(prompts);
}

void ShowMessageBox(QWidget* parent, const QString& message) {
    if (replaced.message) {
        replaced.message(parent, message);
        return;
    }
    runBox(QMessageBox::Information, parent, QStringLiteral("Vantrel"), message, QMessageBox::Ok);
}

PromptAnswer AskWarningOkCancel(QWidget* parent, const QString& message) {
    if (replaced.warningOkCancel)
        return replaced.warningOkCancel(parent, message);
    const int answer = runBox(QMessageBox::Warning, parent, QStringLiteral("Vantrel"), message,
                              QMessageBox::Ok | QMessageBox::Cancel);
    // Any result other than Cancel counts as Ok.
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
    // Without a captioned replacement, the plain message replacement still takes the call; the
    // caption is dropped.
    if (replaced.message) {
        replaced.message(parent, message);
        return;
    }
    runBox(QMessageBox::Information, parent, caption, message, QMessageBox::Ok);
}

bool AskWarningYesNo(QWidget* parent, const QString& caption, const QString& question) {
    if (replaced.warningYesNo)
        return replaced.warningYesNo(parent, caption, question);
    // Only Yes gives true; No or closing the box gives false.
    return runBox(QMessageBox::Warning, parent, caption, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QString AskFolder(QWidget* parent, const QString& startFolder) {
    if (replaced.folder)
        return replaced.folder(parent, startFolder);
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
}

namespace {

// Empty until SetDialogRunner is called, so RunModalDialog falls back to exec().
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
