// vantrel-screenshots: opens Vantrel's real windows one after another and
// saves a picture of each, for the README. The communication settings come
// from the settings folder as usual (the screenshot script points them at a
// simulated instrument); no box waits for a person.
//
//   vantrel-screenshots --output DIR [--data-dir DIR] [--bus-port PORT]
//
// With --bus-port (a simulated bus of three instruments at 19200 8N1, as
// scripts/screenshots.sh starts it) the instrument search is taken too: in
// English once it has searched every address, in Portuguese while it runs.
#include "AppPrompts.h"
#include "DAbout.h"
#include "DCommunication.h"
#include "DFindInstruments.h"
#include "DOptions.h"
#include "DataPaths.h"
#include "FBootLoader.h"
#include "FConfiguration.h"
#include "FMain.h"
#include "PCategoryPanels.h"
#include "PValueGrid.h"
#include "Recognition.h"
#include "Settings.h"
#include "VantrelApplication.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Lets the window system map and paint what was just shown.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

bool save(QWidget* widget, const QDir& folder, const QString& name) {
    settle();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    const bool saved = widget->grab().save(path);
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << Qt::endl;
    return saved;
}

template <typename Dialog> bool saveDialog(QWidget* owner, const QDir& folder, const QString& name) {
    Dialog dialog(owner);
    dialog.show();
    const bool saved = save(&dialog, folder, name);
    dialog.reject();
    return saved;
}

// The search over the bus at its one line setting, every address; the
// picture is taken as soon as rowsBeforePicture instruments are listed, or
// when the search ends (0).
bool saveInstrumentSearch(QWidget* owner, const QString& busPort, int rowsBeforePicture, const QDir& folder,
                          const QString& name) {
    ScanTarget target;
    target.serialPort = busPort.toStdString();
    TFormFindInstruments search(owner, target);
    for (QCheckBox* box : search.CheckBauds)
        box->setChecked(box->text() == QLatin1String("19200"));
    for (qsizetype i = 0; i < search.CheckParities.size(); ++i)
        search.CheckParities[i]->setChecked(i == 2); // none
    search.CheckStopBits[1]->setChecked(false);
    search.RadioFull->setChecked(true);
    search.show();
    settle();
    QEventLoop waiting;
    QObject::connect(&search, &TFormFindInstruments::searchEnded, &waiting, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &waiting, [&] {
        if (rowsBeforePicture > 0 && search.TableFound->rowCount() >= rowsBeforePicture)
            waiting.quit();
    });
    poll.start(50);
    QTimer::singleShot(120000, &waiting, &QEventLoop::quit);
    search.ButtonSearchClick();
    waiting.exec();
    const bool saved = save(&search, folder, name);
    search.reject();
    return saved && !search.Found().empty();
}

} // namespace

int main(int argc, char** argv) {
    VantrelApplication application(argc, argv);
    QString output;
    QString busPort;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--output"))
            output = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--bus-port"))
            busPort = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--data-dir"))
            DataPaths::setDataDirectory(arguments[i + 1].toStdString());
    }
    if (output.isEmpty()) {
        std::fputs("usage: vantrel-screenshots --output DIR [--data-dir DIR] [--bus-port PORT]\n", stderr);
        return 2;
    }
    QDir folder(output);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output));
        return 1;
    }

    // Boxes are printed, not shown: nobody is there to close them.
    AppPrompts prompts;
    prompts.message = [](QWidget*, const QString& message) {
        QTextStream(stderr) << "message: " << message << Qt::endl;
    };
    SetAppPrompts(prompts);
    SetDialogRunner([](QDialog& dialog) {
        QTextStream(stderr) << "dialog: " << dialog.windowTitle() << Qt::endl;
        return int(QDialog::Rejected);
    });

    TFormMain window;
    window.show();
    bool saved = save(&window, folder, QStringLiteral("start-page"));
    saved &= saveDialog<TFormConnectionParameters>(&window, folder, QStringLiteral("communication-dialog"));

    window.ShowRecognitionPage();
    if (!DeviceRecognised)
        std::fputs("the instrument was not recognised\n", stderr);
    saved &= save(&window, folder, QStringLiteral("recognition-page"));

    // The configuration page of the recognised KM-800: the first input
    // channel's screen with the values read and its second parameter
    // described, and the monitoring list once its first tick has run.
    window.ConfigurateClicked();
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(window.CurrentPage)) {
        const QList<TCategoryPanel*> panels = configuration->PanelCategories->Panels();
        if (panels.size() > 2 && panels[2]->Tree->topLevelItemCount() > 0)
            panels[2]->Tree->setCurrentItem(panels[2]->Tree->topLevelItem(0));
        if (configuration->EditorScreen->rowCount() > 2)
            configuration->EditorScreen->setCurrentCell(2, 1);
        QElapsedTimer waited;
        waited.start();
        while (configuration->ListMonitoring->rowCount() < 2 && waited.elapsed() < 5000)
            settle();
        saved &= save(&window, folder, QStringLiteral("configuration-page"));
    } else {
        std::fputs("the configuration page did not open\n", stderr);
        saved = false;
    }
    // The firmware window of the recognised KM-800 with its newer firmware
    // file chosen (nothing is flashed).
    {
        TFormBootLoader firmware(&window);
        const QList<QListWidgetItem*> files =
            firmware.LbFirmwares->findItems(QStringLiteral("KM-800"), Qt::MatchStartsWith);
        if (!files.isEmpty())
            firmware.LbFirmwares->setCurrentItem(files.front());
        firmware.show();
        saved &= save(&firmware, folder, QStringLiteral("firmware-window"));
    }
    if (!busPort.isEmpty()) {
        const int language = GetLanguage();
        SetLanguage(1);
        saved &= saveInstrumentSearch(&window, busPort, 0, folder, QStringLiteral("find-instruments-en"));
        SetLanguage(0);
        saved &= saveInstrumentSearch(&window, busPort, 2, folder, QStringLiteral("find-instruments-pt"));
        SetLanguage(language);
    }
    saved &= saveDialog<TFormOptions>(&window, folder, QStringLiteral("options-dialog"));
    saved &= saveDialog<TDialogAbout>(&window, folder, QStringLiteral("about-dialog"));
    return saved && DeviceRecognised ? 0 : 1;
}
