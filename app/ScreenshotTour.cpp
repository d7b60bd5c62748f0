// vantrel-screenshots: opens every window and dialog of Vantrel one after
// another and saves a picture of each, so that a person can look at all of
// them in each language and at each scale (scripts/screenshots.sh runs it
// in Portuguese and English, at 100% and at 150%). The language and the
// communication settings come from the settings folder as usual (the
// screenshot script points them at a simulated instrument); no box waits for
// a person.
//
//   vantrel-screenshots --output DIR [--data-dir DIR] [--bus-port PORT]
//
// With --bus-port (a simulated bus of three instruments at 19200 8N1, as
// scripts/screenshots.sh starts it) the instrument search is taken too, once
// it has searched every address.
#include "AppPrompts.h"
#include "ConfigurationFile.h"
#include "ConfigurationWorkflow.h"
#include "DAbout.h"
#include "DCommunication.h"
#include "DDialog.h"
#include "DFindInstruments.h"
#include "DOptions.h"
#include "DataPaths.h"
#include "FBatch.h"
#include "FBootLoader.h"
#include "FConfiguration.h"
#include "FMain.h"
#include "PCategoryPanels.h"
#include "PValueGrid.h"
#include "Recognition.h"
#include "Settings.h"
#include "Translation.h"
#include "VantrelApplication.h"
#include "VersionOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

// Lets the window system map and paint what was just shown.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

class Tour {
public:
    explicit Tour(const QDir& folder) : folder_(folder) {}

    bool save(QWidget* widget, const QString& name) {
        settle();
        const QString path = folder_.filePath(name + QStringLiteral(".png"));
        const bool saved = widget->grab().save(path);
        QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << Qt::endl;
        ok_ &= saved;
        return saved;
    }

    // Shows a dialog without running it, saves it, closes it.
    void saveDialog(QDialog& dialog, const QString& name) {
        dialog.show();
        save(&dialog, name);
        dialog.reject();
    }

    template <typename Dialog> void saveDialog(QWidget* owner, const QString& name) {
        Dialog dialog(owner);
        saveDialog(dialog, name);
    }

    // A TDialog as the pages build it (button set, layout, texts).
    void saveQuestion(QWidget* owner, const QString& name, int buttonSet, int layout,
                      const std::function<void(TDialog&)>& fill) {
        TDialog dialog(owner, buttonSet, layout);
        fill(dialog);
        saveDialog(dialog, name);
    }

    void saveBox(QWidget* owner, const QString& name, QMessageBox::Icon icon, const QString& caption,
                 const QString& message, QMessageBox::StandardButtons buttons) {
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(icon, owner, caption, message, buttons);
        saveDialog(*box, name);
    }

    void fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        ok_ = false;
    }

    bool ok() const { return ok_; }

private:
    QDir folder_;
    bool ok_ = true;
};

// The longest confirmation message of the recognised instrument's
// description: the one most likely not to fit.
QString longestConfirmation() {
    QString longest;
    for (const Ptr<Register>& reg : CurrentDeviceRef().Registers.Registers) {
        const auto* confirmation =
            reg ? dynamic_cast<const RequestUserConfirmation*>(reg->SpecialDependency.BeforeWriteRules.get())
                : nullptr;
        if (confirmation && TranslateKnownText(confirmation->Message).size() > longest.size())
            longest = TranslateKnownText(confirmation->Message);
    }
    return longest;
}

// The search over the bus at its one line setting, every address, pictured
// when it ends.
void saveInstrumentSearch(Tour& tour, QWidget* owner, const QString& busPort) {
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
    QTimer::singleShot(120000, &waiting, &QEventLoop::quit);
    search.ButtonSearchClick();
    waiting.exec();
    tour.save(&search, QStringLiteral("find-instruments"));
    if (search.Found().empty())
        tour.fail("the instrument search found nobody on the bus");
    search.reject();
}

} // namespace

int main(int argc, char** argv) {
    if (answerVersionOption(argc, argv, "vantrel-screenshots"))
        return 0;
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
    Tour tour(folder);
    QTemporaryDir work;

    // Boxes are printed, not shown: nobody is there to close them. The batch
    // page opens the configuration saved below.
    const QString configuration = work.filePath(QStringLiteral("km800.cfg"));
    AppPrompts prompts;
    prompts.message = [](QWidget*, const QString& message) {
        QTextStream(stderr) << "message: " << message << Qt::endl;
    };
    prompts.openFileName = [&configuration](QWidget*, const QString&) { return configuration; };
    SetAppPrompts(prompts);
    SetDialogRunner([](QDialog& dialog) {
        QTextStream(stderr) << "dialog: " << dialog.windowTitle() << Qt::endl;
        return int(QDialog::Rejected);
    });

    TFormMain window;
    window.show();
    tour.save(&window, QStringLiteral("start-page"));

    // The communication dialog with each of its two groups in front.
    {
        TFormConnectionParameters dialog(&window);
        dialog.show();
        dialog.ComboConnType->setCurrentIndex(0);
        tour.save(&dialog, QStringLiteral("communication-dialog-serial"));
        dialog.ComboConnType->setCurrentIndex(1);
        tour.save(&dialog, QStringLiteral("communication-dialog-tcp"));
        dialog.reject();
    }

    window.ShowRecognitionPage();
    if (!DeviceRecognised)
        tour.fail("the instrument was not recognised");
    tour.save(&window, QStringLiteral("recognition-page"));

    // The configuration page of the recognised KM-800: the first input
    // channel's screen with the values read and its second parameter
    // described, and the monitoring list once its first tick has run.
    window.ConfigurateClicked();
    if (auto* page = qobject_cast<TFrameConfiguration*>(window.CurrentPage)) {
        const QList<TCategoryPanel*> panels = page->PanelCategories->Panels();
        if (panels.size() > 2 && panels[2]->Tree->topLevelItemCount() > 0)
            panels[2]->Tree->setCurrentItem(panels[2]->Tree->topLevelItem(0));
        if (page->EditorScreen->rowCount() > 2)
            page->EditorScreen->setCurrentCell(2, 1);
        QElapsedTimer waited;
        waited.start();
        while (page->ListMonitoring->rowCount() < 2 && waited.elapsed() < 5000)
            settle();
        tour.save(&window, QStringLiteral("configuration-page"));
        if (!SaveConfigurationTo(configuration, TFrameConfiguration::ShownRegisters()))
            tour.fail("the configuration could not be saved for the batch page");
    } else {
        tour.fail("the configuration page did not open");
    }

    // The questions of the configuration page, the batch page and the write
    // rules, as they build them.
    tour.saveQuestion(&window, QStringLiteral("question-pending-writes"), 0, 1,
                      [](TDialog& d) { d.SetTextIds(5, 63, 10); });
    tour.saveQuestion(&window, QStringLiteral("question-save-configuration"), 0, 1,
                      [](TDialog& d) { d.SetTextIds(6, 85, 10); });
    tour.saveQuestion(&window, QStringLiteral("prompt-device-password"), 1, 0,
                      [](TDialog& d) { d.SetTextIds(6, 116, 61); });
    tour.saveQuestion(&window, QStringLiteral("prompt-new-address"), 1, 0, [](TDialog& d) {
        d.SetTextIds(46, 90, 15);
        d.SetInputText(QStringLiteral("2"));
    });
    tour.saveQuestion(&window, QStringLiteral("question-next-instrument"), 0, 1,
                      [](TDialog& d) { d.SetTextIds(6, 91, 61); });
    const QString confirmation = longestConfirmation();
    tour.saveQuestion(&window, QStringLiteral("question-write-confirmation"), 1, 1,
                      [&confirmation](TDialog& d) { d.SetTexts(QString(), confirmation, QString()); });
    tour.saveQuestion(&window, QStringLiteral("question-long-message"), 1, 1, [&confirmation](TDialog& d) {
        QString message;
        for (int i = 0; i < 12; ++i)
            message += confirmation + QLatin1Char('\n');
        d.SetTexts(QString(), message, QString());
    });

    // The batch page with the configuration saved above.
    window.BatchClicked();
    if (qobject_cast<TFrameBatch*>(window.CurrentPage))
        tour.save(&window, QStringLiteral("batch-page"));
    else
        tour.fail("the batch page did not open");

    // The firmware window of the recognised KM-800 with its newer firmware
    // file chosen (nothing is flashed), and its boxes.
    {
        TFormBootLoader firmware(&window);
        const QList<QListWidgetItem*> files =
            firmware.LbFirmwares->findItems(QStringLiteral("KM-800"), Qt::MatchStartsWith);
        if (!files.isEmpty())
            firmware.LbFirmwares->setCurrentItem(files.front());
        firmware.show();
        tour.save(&firmware, QStringLiteral("firmware-window"));
        tour.saveBox(&firmware, QStringLiteral("firmware-confirmation"), QMessageBox::Warning, GetText(1192),
                     GetText(1193), QMessageBox::Yes | QMessageBox::No);
        tour.saveBox(&firmware, QStringLiteral("firmware-done"), QMessageBox::Information, GetText(1194),
                     GetText(1195), QMessageBox::Ok);
        tour.saveBox(&firmware, QStringLiteral("firmware-failed"), QMessageBox::Information, GetText(1190),
                     GetText(1191), QMessageBox::Ok);
    }

    if (!busPort.isEmpty())
        saveInstrumentSearch(tour, &window, busPort);
    tour.saveDialog<TFormOptions>(&window, QStringLiteral("options-dialog"));
    tour.saveDialog<TDialogAbout>(&window, QStringLiteral("about-dialog"));

    // The plain boxes of the main window and the batch page.
    tour.saveBox(&window, QStringLiteral("message-settings-unusable"), QMessageBox::Information,
                 QStringLiteral("Vantrel"), GetText(115), QMessageBox::Ok);
    tour.saveBox(&window, QStringLiteral("warning-configuration-version"), QMessageBox::Warning,
                 QStringLiteral("Vantrel"), GetText(118), QMessageBox::Ok | QMessageBox::Cancel);
    {
        const std::unique_ptr<QFileDialog> chooser =
            MakeFileDialog(&window, ConfigurationFileExtension, QFileDialog::AcceptOpen);
        chooser->setDirectory(work.path());
        tour.saveDialog(*chooser, QStringLiteral("open-configuration"));
    }

    // The recognition page when nothing answers: a port nobody listens on.
    ParametersCommunication unreachable = GetCommunicationSettings();
    unreachable.TcpPort = 9;
    unreachable.TimeoutMs = 300;
    SetCommunicationSettings(unreachable);
    window.ShowRecognitionPage();
    tour.save(&window, QStringLiteral("recognition-page-no-answer"));

    return tour.ok() ? 0 : 1;
}
