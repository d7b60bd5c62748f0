// KeldaUpdater: KeldaUpdater [appname language [forcewindowopen]]
#include "FUpdate.h"
#include "KeldaUpdater.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    InstallWidgetPrompts();
    SetUpdaterExit([] { QCoreApplication::exit(0); });
    TUpdateForm form;
    if (StartUpdater(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath()))
        application.exec();
    // Every way out ends with exit code 0.
    return 0;
}
