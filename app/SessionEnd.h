// Ends Vantrel's session the way closing its window does. A termination
// signal (SIGTERM at logout or shutdown, SIGINT, SIGHUP) closes the main
// window, which settles the page and saves the settings, and quits even when
// a dialog is open; the session manager's request to save before logging
// out saves the settings at once; quitting by any other way closes the
// window first.
#pragma once

#include <QObject>

class TFormMain;

class TSessionEnd : public QObject {
    Q_OBJECT
public:
    explicit TSessionEnd(TFormMain& window, QObject* parent = nullptr);

private:
    void EndBySignal();

    TFormMain& window_;
};
