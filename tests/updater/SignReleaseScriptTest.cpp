// scripts/sign-release, the maker's side, produces control files that the
// updater accepts with the key it printed, and only those.
#include "QtPrinting.h"
#include "ReleaseControlFile.h"
#include "ReleaseSignature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SignRelease : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(work_.isValid()); }

    // Runs the script in the work folder; returns its standard output.
    QByteArray run(const QStringList& arguments, int expectedExit = 0) {
        QProcess script;
        script.setWorkingDirectory(work_.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("RELEASE_DATE", "25/03/2024");
        script.setProcessEnvironment(environment);
        script.start("bash", QStringList{VANTREL_SOURCE_DIR "/scripts/sign-release"} + arguments);
        EXPECT_TRUE(script.waitForFinished(30000));
        EXPECT_EQ(script.exitCode(), expectedExit) << script.readAllStandardError().toStdString();
        return script.readAllStandardOutput();
    }
    void write(const QString& name, const QByteArray& content) {
        QFile file(work_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString& name) {
        QFile file(work_.filePath(name));
        // Returns empty when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir work_;
};

TEST_F(SignRelease, SignedControlFileIsAcceptedWithThePrintedKeyAndResigningReplacesTheSignature) {
    const QString publicKey = QString::fromLatin1(run({"keygen", "maker.pem"}).trimmed());
    // keygen prints a public key that decodes to 32 bytes, and pubkey must print the same key
    // again from the stored file.
    ASSERT_EQ(DecodeReleasePublicKey(publicKey).size(), 32);
    EXPECT_EQ(QString::fromLatin1(run({"pubkey", "maker.pem"}).trimmed()), publicKey);

    write("core.zip", "package bytes");
    write("readme.txt", "read me\n");
    write("Vantrel.INF", run({"control", "Vantrel", "2.1", "core.zip", "readme.txt"}));
    run({"sign", "maker.pem", "Vantrel.INF"});
    // Signing twice must replace the signature section rather than add a second one.
    run({"sign", "maker.pem", "Vantrel.INF"});
    const QByteArray signedFile = read("Vantrel.INF");
    EXPECT_EQ(signedFile.count("[SIGNATURE]"), 1);

    const ReleaseDescription release = ReadReleaseControlFile(signedFile, DecodeReleasePublicKey(publicKey));
    EXPECT_EQ(release.Version, "2.1");
    EXPECT_EQ(release.Date, "25/03/2024");
    ASSERT_EQ(release.Files.size(), 2u);
    EXPECT_EQ(release.Files[0].Name, "core.zip");
    // "package bytes" is 13 bytes long, the size the control file must list.
    EXPECT_EQ(release.Files[0].Size, 13);
    run({"verify", publicKey, "Vantrel.INF"});

    QByteArray tampered = signedFile;
    // Changing VERSION after signing must make both the script's verify (exit 1) and the updater's
    // reader refuse the file.
    write("Vantrel.INF", tampered.replace("VERSION=2.1", "VERSION=2.2"));
    run({"verify", publicKey, "Vantrel.INF"}, 1);
    EXPECT_THROW(ReadReleaseControlFile(read("Vantrel.INF"), DecodeReleasePublicKey(publicKey)),
                 ControlFileError);
}

TEST_F(SignRelease, ExistingKeyIsNotOverwritten) {
    // keygen on an existing file must exit with 1 and leave its content as it was.
    write("maker.pem", "precious");
    run({"keygen", "maker.pem"}, 1);
    EXPECT_EQ(read("maker.pem"), "precious");
}

} // namespace
