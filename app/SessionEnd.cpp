#include "SessionEnd.h"

#include "FMain.h"
#include "Settings.h"
#include "TerminationSignals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <exception>

TSessionEnd::TSessionEnd(TFormMain& window, QObject* parent) : QObject(parent), window_(window) {
    if (const int descriptor = TerminationSignals::watch(); descriptor >= 0) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &TSessionEnd::EndBySignal);
    }
    // Logging out may end the program without a signal it can catch: the
    // settings are written while it is asked to keep its data. The window
    // stays as it is, since the user may still cancel the logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) {
        try {
            SaveSettings();
        } catch (const std::exception& error) {
            qWarning("the settings could not be saved: %s", error.what());
        }
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!window_.FormClosed())
            window_.close();
    });
}

void TSessionEnd::EndBySignal() {
    if (TerminationSignals::take() == 0)
        return;
    if (!window_.FormClosed())
        window_.close();
    // Ends the loops of open dialogs as well.
    QCoreApplication::quit();
}
