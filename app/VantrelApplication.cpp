#include "VantrelApplication.h"

#include "AppPrompts.h"

#include <QFont>
#include <QIcon>

#include <exception>

#ifndef VANTREL_APP_ID
#error "VANTREL_APP_ID names the desktop entry and icon of the installed program"
#endif

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vantrel"));
    // Ties the window to the installed menu entry and its icon.
    setDesktopFileName(QStringLiteral(VANTREL_APP_ID));
    setWindowIcon(QIcon::fromTheme(QStringLiteral(VANTREL_APP_ID)));
    // The windows are laid out for Tahoma; where it is missing, a narrow
    // face of similar width keeps captions inside their controls.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("Arial")});
    setFont(QFont(QStringLiteral("Tahoma"), 8));
}

bool VantrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowMessageBox(activeWindow(), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowMessageBox(activeWindow(), QStringLiteral("Unexpected error."));
    }
    return false;
}
