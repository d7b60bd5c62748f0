#include "VantrelApplication.h"

#include "AppPrompts.h"

#include <QFont>

#include <exception>

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vantrel"));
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
