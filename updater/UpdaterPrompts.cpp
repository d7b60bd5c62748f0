#include "UpdaterPrompts.h"

#include <cstdio>

namespace {

UpdaterPrompts installed;

// Every box is also written to the standard error stream: the updater is
// started from outside, and this is what remains of a run for its support.
void trace(const char* kind, const QString& caption, const QString& text) {
    std::fprintf(stderr, "%s [%s] %s\n", kind, caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void SetUpdaterPrompts(UpdaterPrompts prompts) {
    installed = std::move(prompts);
}

void ShowUpdaterMessage(const QString& caption, const QString& text) {
    trace("message", caption, text);
    if (installed.message)
        installed.message(caption, text);
}

bool AskUpdaterYesNo(const QString& caption, const QString& text) {
    trace("question", caption, text);
    return installed.askYesNo && installed.askYesNo(caption, text);
}

bool AskUpdaterOkCancel(const QString& caption, const QString& text) {
    trace("question", caption, text);
    return installed.askOkCancel && installed.askOkCancel(caption, text);
}

void OpenUpdaterUrl(const QUrl& address) {
    std::fprintf(stderr, "open %s\n", address.toString().toLocal8Bit().constData());
    if (installed.openUrl)
        installed.openUrl(address);
}
