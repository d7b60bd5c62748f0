// KeldaUpdater: KeldaUpdater [appname language [forcewindowopen]]
#include "FUpdate.h"
#include "KeldaUpdater.h"

#include "VersionOption.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (answerVersionOption(argc, argv, "KeldaUpdater"))
        return 0;
    QApplication application(argc, argv);
    InstallWidgetPrompts();
    SetUpdaterExit([] { QCoreApplication::exit(0); });
    TUpdateForm form;
    if (StartUpdater(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath()))
        application.exec();
    // Every way out ends with exit code 0.
    return 0;
}
