// Vantrel: configures, monitors and re-flashes Kelda instruments.
#include "DataPaths.h"
#include "FMain.h"
#include "SessionEnd.h"
#include "StartupCheck.h"
#include "TerminationSignals.h"
#include "VantrelApplication.h"
#include "VersionOption.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

int main(int argc, char** argv) {
    if (answerVersionOption(argc, argv, "Vantrel"))
        return 0;
    // From here on a termination signal waits for the window instead of
    // ending the program with its settings unsaved.
    TerminationSignals::watch();
    VantrelApplication application(argc, argv);
    // An installed copy may keep its data folders elsewhere.
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--data-dir"))
            DataPaths::setDataDirectory(arguments[i + 1].toStdString());
    }
    try {
        TFormMain window;
        const bool selfTest = arguments.contains(QLatin1String("--self-test"));
        // The self-test saves nothing, also when it ends the program.
        std::optional<TSessionEnd> sessionEnd;
        if (!selfTest)
            sessionEnd.emplace(window);
        // For description authors: edited descriptions show without a restart.
        if (arguments.contains(QLatin1String("--watch-descriptions")))
            window.WatchDescriptions();
        window.show();
        if (selfTest) {
            QTimer::singleShot(0, &window, [&window] {
                const StartupCheck check = CheckStartup(window);
                std::fputs(qUtf8Printable(check.Report), stdout);
                QCoreApplication::exit(check.ExitCode);
            });
            return application.exec();
        }
        application.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Vantrel"), QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
