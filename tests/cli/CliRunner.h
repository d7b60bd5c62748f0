// Runs the built vantrel-cli and collects what it printed; CliFolders gives
// a run a settings folder of its own and a data folder with the built
// descriptions and language files.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Program = QStringLiteral(VANTREL_OUTPUT_DIR "/vantrel-cli");

inline QString fixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/") + name;
}

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment of a run: the test's own, without VANTREL_DATA_DIR, with
// the given variables added.
inline QProcessEnvironment cliEnvironment(const QProcessEnvironment& added = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VANTREL_DATA_DIR"));
    for (const QString& key : added.keys())
        env.insert(key, added.value(key));
    return env;
}

// Standard input is closed at once: a command that waits for Enter sees the
// end of input.
inline CliRun runCli(const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(environment));
    process.start(Program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "vantrel-cli did not finish";
        return {};
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class CliFolders {
public:
    // `extensionsIni` is written as the data folder's extensions.ini.
    explicit CliFolders(const QByteArray& extensionsIni) {
        EXPECT_TRUE(settings_.isValid() && data_.isValid());
        const QDir data(data_.path());
        const QString built = QStringLiteral(VANTREL_OUTPUT_DIR);
        EXPECT_TRUE(QFile::link(built + "/descriptors", data.filePath("descriptors")));
        EXPECT_TRUE(QFile::link(built + "/strings", data.filePath("strings")));
        QFile extensions(data.filePath("extensions.ini"));
        EXPECT_TRUE(extensions.open(QIODevice::WriteOnly));
        extensions.write(extensionsIni);
    }

    // With an empty settings folder the stored settings are the defaults.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = cliEnvironment();
        environment.insert(QStringLiteral("VANTREL_SETTINGS_DIR"), settings_.path());
        return environment;
    }

    QStringList programArguments(const QStringList& arguments) const {
        return QStringList{"--data-dir", data_.path()} + arguments;
    }

    CliRun run(const QStringList& arguments) const {
        return runCli(programArguments(arguments), environment());
    }

    QString dataFolder() const { return data_.path(); }

private:
    QTemporaryDir settings_;
    QTemporaryDir data_;
};

} // namespace
