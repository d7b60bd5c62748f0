/*
 * Builds each test's temporary installation and routes the updater's global hooks into the
 * fixture. SetUp creates the install/updater, settings and current folders, points
 * VANTREL_SETTINGS_DIR at the settings folder, makes current the process's working folder, resets
 * the updater and installs the prompt and package-ownership hooks. TearDown undoes each of these
 * in turn: it clears the hooks, resets the updater and restores the saved working folder. Every
 * prompt records its caption and text, and each question takes its answer from the front of the
 * answers queue.
 */
#include "UpdaterFixture.h"

#include "PackageManagedInstallation.h"
#include "ReleaseMaking.h"
#include "UpdaterIniFile.h"
#include "UpdaterPrompts.h"

#include <QFile>

void UpdaterFixture::SetUp() {
    ASSERT_TRUE(work_.isValid());
    QDir work(work_.path());
    for (const char* folder : {"install/updater", "settings", "current"})
        ASSERT_TRUE(work.mkpath(QLatin1String(folder)));
    qputenv("VANTREL_SETTINGS_DIR", settingsFolder().toUtf8());
    // Saved before the switch so that TearDown can return to it; otherwise later tests would run
    // inside a folder that is deleted together with work_.
    previousCurrent_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current()));
    ResetUpdaterForTesting();
    // The test installations belong to no package; asking dpkg would only
    // slow every start down.
    SetPackageOwnershipQuery([](const QString&) { return false; });

    UpdaterPrompts prompts;
    // Yes/No and OK/Cancel questions share this lambda, so one answers queue serves both in the
    // order they are asked. With the queue empty, a question is still recorded and returns false,
    // which means No or Cancel.
    auto answer = [this](const QString& caption, const QString& text) {
        captions << caption;
        questions << text;
        if (answers.empty())
            return false;
        const bool given = answers.front();
        answers.pop_front();
        return given;
    };
    prompts.message = [this](const QString& caption, const QString& text) {
        captions << caption;
        messages << text;
    };
    prompts.askYesNo = answer;
    prompts.askOkCancel = answer;
    prompts.openUrl = [this](const QUrl& address) { opened << address; };
    SetUpdaterPrompts(prompts);
}

void UpdaterFixture::TearDown() {
    // Empty hooks replace the ones installed in SetUp, which capture this fixture and must not
    // outlive it.
    SetPackageOwnershipQuery({});
    SetUpdaterPrompts({});
    ResetUpdaterForTesting();
    QDir::setCurrent(previousCurrent_);
    qunsetenv("VANTREL_SETTINGS_DIR");
}

void UpdaterFixture::configureUpdater(const QString& baseAddress, const QString& checkUpdate) {
    std::vector<IniValue> values{{"SERVER", "ADDRESS", baseAddress},
                                 {"SERVER", "PUBLICKEY", TestPublicKeyBase64()},
                                 {"SERVER", "DOWNLOADPAGE", QStringLiteral("https://downloads.test/vantrel")},
                                 {"RELEASE", "VERSION", QStringLiteral("1.0.0.0")}};
    // An empty checkUpdate leaves UPDATE/CHECKUPDATE unwritten.
    if (!checkUpdate.isEmpty())
        values.push_back({"UPDATE", "CHECKUPDATE", checkUpdate});
    ASSERT_TRUE(WriteIniValues(updaterIni(), values));
}

QString UpdaterFixture::iniValue(const QString& path, const char* section, const char* key) const {
    // "<missing>" marks an absent key, so an expectation can tell it apart from an empty value.
    return ReadIniValue(path, section, key, QStringLiteral("<missing>"));
}

void UpdaterFixture::writeFile(const QString& path, const QByteArray& content) const {
    // The parent folders are created first; mkpath's result is not checked, so a failure shows up
    // in the open assertion below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray UpdaterFixture::readFile(const QString& path) const {
    QFile file(path);
    // An unreadable file yields "<missing>" rather than an empty array, so a test can tell it
    // apart from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
