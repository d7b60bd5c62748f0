// The updater's message boxes and its one call to the browser. The window
// program installs real boxes; tests answer them without a person. Until a
// prompt is installed, messages go to the standard error stream and every
// question is answered No / Cancel.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

struct UpdaterPrompts {
    // A message box with an OK button.
    std::function<void(const QString& caption, const QString& text)> message;
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString& caption, const QString& text)> askYesNo;
    // A question with OK and Cancel; true for OK.
    std::function<bool(const QString& caption, const QString& text)> askOkCancel;
    // Opens a web address in the default browser.
    std::function<void(const QUrl& address)> openUrl;
};

// Replaces the prompts whose functions are set; an empty UpdaterPrompts
// restores the defaults.
void SetUpdaterPrompts(UpdaterPrompts prompts);

void ShowUpdaterMessage(const QString& caption, const QString& text);
bool AskUpdaterYesNo(const QString& caption, const QString& text);
bool AskUpdaterOkCancel(const QString& caption, const QString& text);
void OpenUpdaterUrl(const QUrl& address);
