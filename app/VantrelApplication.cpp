#include "VantrelApplication.h"

#include "AppPrompts.h"

#include <QFont>

#include <exception>

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vantrel"));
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
