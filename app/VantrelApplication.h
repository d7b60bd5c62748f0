// The application object. An exception that escapes an event handler is
// shown in a message box and the program goes on, as the pages expect of
// the toolkit: a failed operation is reported, never a crash.
#pragma once

#include <QApplication>

class VantrelApplication : public QApplication {
    Q_OBJECT
public:
    VantrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
