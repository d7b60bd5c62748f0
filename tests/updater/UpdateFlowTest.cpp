// The updater against a real HTTP server on loopback: the check, the
// questions, the installation with its events, and every refusal.
#include "ApplicationProcesses.h"
#include "ReleaseMaking.h"
#include "ReleaseServer.h"
#include "UpdaterFixture.h"
#include "UpdaterIniFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The start of the message of a failed check; the reason follows.
const QString checkFailed = QStringLiteral("Could not check updates: ");

// Tests whose subject is not Vantrel itself update an application of another
// name, so that no running Vantrel of the user is ended by them.
const QString testApp = QStringLiteral("KeldaTestApp");
ReleaseHeader testRelease() {
    ReleaseHeader header;
    header.Application = testApp;
    return header;
}

// Returns the fixture's bytes, or an empty array when it cannot be opened.
QByteArray fixtureBytes(const char* name) {
    QFile file(QStringLiteral(VANTREL_FIXTURES_DIR "/updater/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateFlow : public UpdaterFixture {
protected:
    // The server member is built before SetUp runs; a server that did not come up fails the test
    // here with its reason.
    void SetUp() override {
        UpdaterFixture::SetUp();
        ASSERT_TRUE(server.running()) << server.error().toStdString();
    }

    // Every file of the installation but the updater's INI, with its content.
    std::map<QString, QByteArray> installation() const {
        // Hidden and system files are listed too, so leftover hidden entries show in comparisons;
        // the updater's INI is skipped because the check itself writes to it.
        std::map<QString, QByteArray> files;
        QDirIterator it(install(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path != updaterIni())
                files[QDir(install()).relativeFilePath(path)] = readFile(path);
        }
        return files;
    }
    // A known old state of two installed files and Vantrel's INI with LANGUAGE=0, which
    // expectNothingInstalled compares against.
    void oldInstallation() {
        writeFile(install() + "strings/english.ksl", "old texts");
        writeFile(install() + "readme.txt", "old read me");
        writeFile(vantrelIni(), "[INTERFACE]\nLANGUAGE=0\n");
    }
    // Starts with a newer release on the server, says Yes and begins.
    void startAndBegin(const QStringList& parameters = {testApp, "EN"}) {
        configureUpdater(server.baseAddress());
        // The single answer says Yes to the question of the check; start must report that the
        // updater keeps running before Begin is clicked.
        answers = {true};
        ASSERT_TRUE(start(parameters));
        ButtonBeginOnClick();
    }
    void expectNothingInstalled(const std::map<QString, QByteArray>& before) const {
        EXPECT_EQ(installation(), before);
        // A refused release may not change the recorded version or Vantrel's INI, and may leave no
        // .keldaupdater-* entry in the installation.
        EXPECT_EQ(iniValue(updaterIni(), "RELEASE", "VERSION"), "1.0.0.0");
        EXPECT_EQ(readFile(vantrelIni()), "[INTERFACE]\nLANGUAGE=0\n");
        EXPECT_TRUE(
            QDir(install()).entryList({".keldaupdater-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    ReleaseServer server;
};

// One row of the check: the stored CHECKUPDATE value, whether forcewindowopen is passed, whether
// the served release is newer, the answer given, and what start, the window, the question and the
// two INI keys must show afterwards, with "<missing>" for an absent key.
struct CheckCase {
    const char* name;
    // nullptr: no CHECKUPDATE key.
    const char* stored;
    bool force;
    bool newer;
    bool answer;
    bool keepsRunning;
    bool windowShown;
    bool asked;
    const char* checkAfter;
    const char* hasNewAfter;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckForUpdatesTable : public UpdateFlow, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckForUpdatesTable, AsksShowsAndStoresAsTheSettingSays) {
    const CheckCase& c = GetParam();
    ReleaseHeader header;
    header.Version = c.newer ? "2.0.0.0" : "1.0.0.0";
    PublishRelease(server.root(), header, {{"readme.txt", "new read me"}});
    configureUpdater(server.baseAddress(), c.stored ? QString::fromLatin1(c.stored) : QString());
    answers = {c.answer};
    QStringList parameters{"Vantrel", "EN"};
    if (c.force)
        parameters << "forcewindowopen";

    // start returns whether the updater keeps running, and Left must be its opposite.
    EXPECT_EQ(start(parameters), c.keepsRunning);
    EXPECT_EQ(Updater().Left, !c.keepsRunning);
    EXPECT_EQ(Updater().WindowShown, c.windowShown);
    ASSERT_EQ(questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(questions.first(), Localized("new_update_available"));
    }
    // The only message allowed is the one about the locale file.
    EXPECT_TRUE(messages.size() == 1 && messages.first().startsWith("Could not open locale file"))
        << messages.join("|").toStdString();
    EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "CHECKUPDATE"), c.checkAfter);
    EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "HASNEWUPDATE"), c.hasNewAfter);
}

// Example rows: "forced_newer" (stored 1, forced, newer, answer No) makes start return false, yet
// the window is shown without a question and HASNEWUPDATE becomes 1; "off_even_forced" with 0
// stored asks nothing, shows nothing and writes no HASNEWUPDATE; "garbage" stores "yes" and ends
// with CHECKUPDATE rewritten to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckForUpdatesTable,
    ::testing::Values(CheckCase{"newer_yes", "1", false, true, true, true, true, true, "1", "1"},
                      CheckCase{"newer_no", "1", false, true, false, false, false, true, "1", "<missing>"},
                      CheckCase{"not_newer", "1", false, false, false, false, false, false, "1", "0"},
                      CheckCase{"forced_newer", "1", true, true, false, true, true, false, "1", "1"},
                      CheckCase{"forced_not_newer", "1", true, false, false, false, true, false, "1", "0"},
                      CheckCase{"off_even_forced", "0", true, true, true, false, false, false, "0",
                                "<missing>"},
                      CheckCase{"off_newer", "0", false, true, true, false, false, false, "0", "<missing>"},
                      CheckCase{"missing_key", nullptr, false, true, true, true, true, true, "1", "1"},
                      CheckCase{"garbage", "yes", false, false, false, false, false, false, "1", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateFlow, CheckUpdateThatCannotBeWrittenIsSaidAndTheCheckGoesOn) {
    PublishRelease(server.root(), ReleaseHeader{}, {{"readme.txt", "new"}});
    // A file where the updater's folder should be: nothing can be written.
    QDir(install()).rmdir("updater");
    // The folder is removed first so that a file of the same name can take its place.
    writeFile(install() + "updater", "not a folder");
    start({"Vantrel", "EN"});
    EXPECT_TRUE(messages.contains("Could not write to ini due to permission restrictions."));
    // The check went on with "1", against the default server (this machine,
    // port 81), which holds no release.
    EXPECT_TRUE(messages.last().startsWith(checkFailed)) << messages.join("|").toStdString();
}

// An unreachable server, a server without the release, and control files
// that are not signed right all end the check, each with its reason, and
// the stored choice stays as it was.
TEST_F(UpdateFlow, FailedCheckSaysWhyAndLeavesTheStoredChoice) {
    // An unsigned body for the default header, used by the two rows that publish a control file.
    const QByteArray body = ControlFileBody({}, {{"readme.txt", "new"}});
    const WizardTexts english = WizardTextSet("EN");
    // section keeps only the text before "%1", since the real message fills in a value after it.
    const QString unreachable = english.ServerUnreachable.section("%1", 0, 0);
    // An empty control file means nothing is published, so a server without the release expects
    // the same unreachable text as a closed port; the last row is signed and then edited, so its
    // signature no longer matches.
    const std::vector<std::tuple<QString, QByteArray, QString>> servers{
        {UnreachableBaseAddress(), {}, unreachable},
        {server.baseAddress(), {}, unreachable},
        {server.baseAddress(), body, english.NotSigned},
        {server.baseAddress(), SignedControlFile(body).replace("VERSION=2.0.0.0", "VERSION=3.0.0.0"),
         english.NotSigned}};
    for (const auto& [address, controlFile, reason] : servers) {
        // Each round starts with an empty served folder, reset updater state and no messages, so
        // that one case cannot carry over into the next.
        QDir(server.root()).removeRecursively();
        QDir().mkpath(server.root());
        if (!controlFile.isEmpty())
            PublishRelease(server.root(), "Vantrel", controlFile, {{"readme.txt", "new"}});
        ResetUpdaterForTesting();
        messages.clear();
        configureUpdater(address, "0");
        // Even with "force", a failed check keeps the updater from running on and shows no window.
        EXPECT_FALSE(start({"Vantrel", "EN", "force"}));
        EXPECT_TRUE(messages.last().startsWith(checkFailed + reason)) << messages.last().toStdString();
        EXPECT_FALSE(Updater().WindowShown);
        // CHECKUPDATE was configured as 0 and must still read 0, and HASNEWUPDATE is never
        // written.
        EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "CHECKUPDATE"), "0");
        EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "HASNEWUPDATE"), "<missing>");
    }
}

// The whole way: the running Vantrel is ended once everything is downloaded
// and verified, the files are replaced, the language is written into Vantrel's own
// default.ini (the rest of it kept) and Vantrel is started again.
TEST_F(UpdateFlow, NewerReleaseIsInstalledAndVantrelRestarted) {
    // The test ends the process named Vantrel, so it steps aside when the user already has one
    // running.
    if (!FindApplicationProcesses("Vantrel").empty())
        GTEST_SKIP() << "a Vantrel of this user is running; the test would end it";
    oldInstallation();
    writeFile(vantrelIni(),
              "; Vantrel's settings\n[INTERFACE]\nAUTOWRITE=2\nLANGUAGE=0\n[COMMUNICATION]\nPORT=COM3\n");
    // A copy of sleep named Vantrel, run from the installation for 30 seconds, is the application
    // the updater has to end.
    ASSERT_TRUE(QFile::copy("/bin/sleep", install() + "Vantrel"));
    QProcess running;
    running.start(install() + "Vantrel", {"30"});
    ASSERT_TRUE(running.waitForStarted());

    // The new Vantrel is a shell script that writes restarted.txt beside itself, so that file
    // shows the new program was started.
    const QByteArray restartedProgram = "#!/bin/sh\necho restarted > \"$(dirname \"$0\")/restarted.txt\"\n";
    PublishRelease(
        server.root(), ReleaseHeader{},
        {{"core.tar.gz", MakePackage(PackageFormat::TarGz, {{"Vantrel", restartedProgram, 0755, {}},
                                                            {"strings/english.ksl", "new texts", 0644, {}}})},
         {"readme.txt", "new read me"}});
    // Lowercase "en" is accepted: LANGUAGE goes from 0 to 1 below.
    startAndBegin({"Vantrel", "en"});

    // Usually already collected while the updater waited for it to end.
    EXPECT_TRUE(running.state() == QProcess::NotRunning || running.waitForFinished(3000));
    EXPECT_TRUE(messages.size() == 1) << messages.join("|").toStdString(); // the locale file only
    EXPECT_EQ(readFile(install() + "Vantrel"), restartedProgram);
    EXPECT_EQ(readFile(install() + "strings/english.ksl"), "new texts");
    EXPECT_EQ(readFile(install() + "readme.txt"), "new read me");
    // Only LANGUAGE changes; the other keys and the INI's leading comment line stay as they were.
    EXPECT_EQ(iniValue(vantrelIni(), "INTERFACE", "LANGUAGE"), "1");
    EXPECT_EQ(iniValue(vantrelIni(), "INTERFACE", "AUTOWRITE"), "2");
    EXPECT_EQ(iniValue(vantrelIni(), "COMMUNICATION", "PORT"), "COM3");
    EXPECT_TRUE(readFile(vantrelIni()).startsWith("; Vantrel's settings"));
    // The language is written into the installation's INI, and no default.ini appears in the
    // working folder.
    EXPECT_FALSE(QFile::exists(current() + "/default.ini"));
    EXPECT_EQ(iniValue(updaterIni(), "RELEASE", "VERSION"), "2.0.0.0");
    EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "HASNEWUPDATE"), "1");
    // No .keldaupdater-* entries remain after a successful installation.
    EXPECT_TRUE(QDir(install()).entryList({".keldaupdater-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

    QElapsedTimer timer;
    timer.start();
    // The restarted program runs on its own, so its file is polled every 20 ms for up to 5 s.
    while (!QFile::exists(install() + "restarted.txt") && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(install() + "restarted.txt"));
}

// listed bytes go into the signed control file; served bytes are what the server actually holds as
// strings.zip.
struct TamperCase {
    const char* name;
    QByteArray listed;
    QByteArray served;
};

void PrintTo(const TamperCase& c, std::ostream* out) {
    *out << c.name;
}

class TamperedFile : public UpdateFlow, public ::testing::WithParamInterface<TamperCase> {};

TEST_P(TamperedFile, IsRefusedAndNothingIsInstalled) {
    oldInstallation();
    const std::vector<PublishedFile> listed{{"readme.txt", "new read me"},
                                            {"strings.zip", GetParam().listed}};
    const std::vector<PublishedFile> served{{"readme.txt", "new read me"},
                                            {"strings.zip", GetParam().served}};
    // The control file is correctly signed over the listed bytes, so only the downloaded file's
    // size or hash can reveal the difference.
    PublishRelease(server.root(), testApp, SignedControlFile(ControlFileBody(testRelease(), listed)), served);
    const auto before = installation();
    startAndBegin();
    EXPECT_EQ(messages.last(), Updater().Wizard.FileMismatch.arg("strings.zip"));
    expectNothingInstalled(before);
}

// A one-entry zip built during static initialisation and shared by all three rows.
const QByteArray strings = MakePackage(PackageFormat::Zip, {{"strings/english.ksl", "new texts", 0644, {}}});
QByteArray sameSizeOther() {
    QByteArray other = strings;
    // Flipping the lowest bit of the middle byte keeps the size, so only the SHA-256 comparison
    // can differ.
    other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 0x01);
    return other;
}

// "longer" appends 4 bytes and "shorter" drops the last byte, so both differ in size from the
// listed entry.
INSTANTIATE_TEST_SUITE_P(Cases, TamperedFile,
                         ::testing::Values(TamperCase{"longer", strings, strings + "tail"},
                                           TamperCase{"shorter", strings, strings.left(strings.size() - 1)},
                                           TamperCase{"same_size_other_bytes", strings, sameSizeOther()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The control file is read again when the update begins: one changed in
// between is refused there too.
TEST_F(UpdateFlow, ControlFileTamperedAfterTheCheckIsRefused) {
    oldInstallation();
    const std::vector<PublishedFile> files{{"readme.txt", "new read me"}};
    // The first release is published correctly, so the check succeeds and start keeps the updater
    // running.
    PublishRelease(server.root(), testRelease(), files);
    configureUpdater(server.baseAddress());
    answers = {true};
    ASSERT_TRUE(start({testApp, "EN"}));
    const auto before = installation();
    QByteArray tampered = SignedControlFile(ControlFileBody(testRelease(), files));
    tampered.replace("VERSION=2.0.0.0", "VERSION=2.0.0.1");
    PublishRelease(server.root(), testApp, tampered, files);
    ButtonBeginOnClick();
    EXPECT_EQ(messages.last(), Updater().Wizard.NotSigned);
    expectNothingInstalled(before);
}

TEST_F(UpdateFlow, PackageEntryLeavingTheInstallationIsRefused) {
    oldInstallation();
    // parent_entry.zip is listed and correctly signed, so it passes the download checks and can be
    // refused only when it is unpacked.
    PublishRelease(server.root(), testRelease(),
                   {{"readme.txt", "new read me"}, {"strings.zip", fixtureBytes("parent_entry.zip")}});
    const auto before = installation();
    startAndBegin();
    // The message starts with UnsafePackage's text up to its argument and names the refused
    // package.
    EXPECT_TRUE(messages.last().startsWith(Updater().Wizard.UnsafePackage.section("%1", 0, 0)))
        << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains("strings.zip"));
    expectNothingInstalled(before);
    EXPECT_FALSE(QFile::exists(QFileInfo(install()).dir().absoluteFilePath("../outside.txt")));
}

// A file with "application" in its name (any case) needs the installer: the
// user is sent to the download page (OK) or not (Cancel), and the updater
// ends without installing anything.
TEST_F(UpdateFlow, ReleaseNeedingTheInstallerSendsToTheDownloadPage) {
    oldInstallation();
    // "Vantrel_Application_Setup.zip" contains "Application", which brings the installer question.
    PublishRelease(server.root(), ReleaseHeader{},
                   {{"readme.txt", "new read me"}, {"Vantrel_Application_Setup.zip", "installer"}});
    for (const bool ok : {true, false}) {
        ResetUpdaterForTesting();
        questions.clear();
        opened.clear();
        const auto before = installation();
        configureUpdater(server.baseAddress());
        // Yes to the update, then OK or Cancel to the installer question; opened records the
        // addresses the updater asked to open.
        answers = {true, ok};
        ASSERT_TRUE(start({"Vantrel", "EN"}));
        ButtonBeginOnClick();
        ASSERT_EQ(questions.size(), 2);
        EXPECT_EQ(questions.last(), Localized("new_exe_available"));
        EXPECT_EQ(opened, ok ? QList<QUrl>{QUrl("https://downloads.test/vantrel")} : QList<QUrl>{});
        EXPECT_TRUE(Updater().Left);
        // KillPending stays set because the application is not ended when nothing is installed.
        EXPECT_TRUE(Updater().KillPending); // nothing was downloaded
        EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "CHECKUPDATE"), "1");
        expectNothingInstalled(before);
    }
}

// The language goes into Vantrel's default.ini only for Vantrel and only for
// the five known codes. (The event itself is raised in the installation
// test above; here it is called alone, so that no download ends a Vantrel.)
TEST_F(UpdateFlow, LanguageIsWrittenOnlyForVantrelAndKnownCodes) {
    // Starting from LANGUAGE=1, "ptbr" writes 0, "GE" 3 and "PO" 4, while "FR", a lowercase
    // "vantrel" and testApp all leave 1.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"Vantrel", "ptbr", "0"}, {"Vantrel", "GE", "3"}, {"Vantrel", "PO", "4"},
        {"Vantrel", "FR", "1"},   {"vantrel", "EN", "1"}, {testApp, "PTBR", "1"}};
    for (const auto& [app, language, expected] : cases) {
        ResetUpdaterForTesting();
        writeFile(vantrelIni(), "[INTERFACE]\nLANGUAGE=1\n");
        // The check against an unreachable server downloads nothing; UpdateOnSuccess is then
        // called directly.
        configureUpdater(UnreachableBaseAddress());
        start({app, language});
        UpdateOnSuccess();
        EXPECT_EQ(iniValue(vantrelIni(), "INTERFACE", "LANGUAGE"), expected)
            << app.toStdString() << language.toStdString();
    }
    EXPECT_FALSE(QFile::exists(current() + "/default.ini"));
}

// A release refused for any reason leaves the running application as it
// was: it is ended only when the installation can go ahead. The message
// names the reason.
struct RefusalCase {
    const char* name;
    // Publishes the release; may stop the server after the check.
    std::function<void(ReleaseServer&)> publish;
    // Empty when nothing happens between the check and Begin; otherwise it changes or stops the
    // server after a successful check.
    std::function<void(ReleaseServer&)> afterCheck;
    // The wizard's text (its start, up to its first argument).
    std::function<QString(const WizardTexts&)> reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedRelease : public UpdateFlow, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedRelease, LeavesTheApplicationRunning) {
    oldInstallation();
    // A copy of sleep named after testApp runs for 60 s as the application the updater would end.
    ASSERT_TRUE(QFile::copy("/bin/sleep", install() + testApp));
    QProcess running;
    running.start(install() + testApp, {"60"});
    ASSERT_TRUE(running.waitForStarted());

    GetParam().publish(server);
    configureUpdater(server.baseAddress());
    answers = {true};
    ASSERT_TRUE(start({testApp, "EN"}));
    // An empty std::function tests false, so rows without an afterCheck skip this step.
    if (GetParam().afterCheck)
        GetParam().afterCheck(server);
    ButtonBeginOnClick();

    // The application is still running: no refusal may end it.
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(messages.last().startsWith(GetParam().reason(Updater().Wizard).section("%1", 0, 0)))
        << messages.last().toStdString();
    EXPECT_TRUE(Updater().KillPending);
    EXPECT_EQ(readFile(install() + "readme.txt"), "old read me");
    // The copied process is ended here, since the updater left it running.
    running.kill();
    running.waitForFinished();
}

const std::vector<PublishedFile> goodFiles{{"readme.txt", "new read me"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRelease,
    ::testing::Values(
        RefusalCase{"file_damaged_in_transfer",
                    [](ReleaseServer& s) {
                        // b.txt is listed as "listed" and served as "served", both 6 bytes, so the
                        // sizes agree and only the hash shows the change.
                        PublishRelease(
                            s.root(), testApp,
                            SignedControlFile(ControlFileBody(
                                testRelease(), {{"readme.txt", "new read me"}, {"b.txt", "listed"}})),
                            {{"readme.txt", "new read me"}, {"b.txt", "served"}});
                    },
                    {},
                    [](const WizardTexts& t) { return t.FileMismatch; }},
        RefusalCase{"package_entry_outside",
                    [](ReleaseServer& s) {
                        PublishRelease(
                            s.root(), testRelease(),
                            {{"readme.txt", "new read me"}, {"s.zip", fixtureBytes("parent_entry.zip")}});
                    },
                    {},
                    [](const WizardTexts& t) { return t.UnsafePackage; }},
        RefusalCase{"package_damaged",
                    [](ReleaseServer& s) {
                        // Named like a tar.gz but holding plain text; it matches its listing and
                        // fails only when opened as a package.
                        PublishRelease(s.root(), testRelease(),
                                       {{"readme.txt", "new read me"}, {"s.tar.gz", "not a package"}});
                    },
                    {},
                    [](const WizardTexts& t) { return t.DamagedPackage; }},
        RefusalCase{"no_space",
                    [](ReleaseServer& s) {
                        // A release larger than any disk of the machine.
                        QByteArray body = ControlFileBody(testRelease(), goodFiles);
                        // goodFiles' readme is 11 bytes; the listed size is replaced with a huge
                        // count before signing, so the signature holds and only the space check
                        // fails.
                        body.replace("readme.txt=11,", "readme.txt=900000000000000,");
                        PublishRelease(s.root(), testApp, SignedControlFile(body), goodFiles);
                    },
                    {},
                    [](const WizardTexts& t) { return t.NoSpace; }},
        RefusalCase{"not_signed_by_the_maker",
                    [](ReleaseServer& s) { PublishRelease(s.root(), testRelease(), goodFiles); },
                    [](ReleaseServer& s) {
                        QByteArray tampered = SignedControlFile(ControlFileBody(testRelease(), goodFiles));
                        tampered.replace("VERSION=2.0.0.0", "VERSION=2.0.0.1");
                        PublishRelease(s.root(), testApp, tampered, goodFiles);
                    },
                    [](const WizardTexts& t) { return t.NotSigned; }},
        RefusalCase{
            "server_gone", [](ReleaseServer& s) { PublishRelease(s.root(), testRelease(), goodFiles); },
            [](ReleaseServer& s) { s.stop(); }, [](const WizardTexts& t) { return t.ServerUnreachable; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
