// Files are swapped in one by one; a failure half-way puts back what was
// already replaced.
#include "InstallationSwap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class InstallationSwap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        for (const char* folder : {"install", "staging", "backup"})
            ASSERT_TRUE(QDir(work_.path()).mkpath(folder));
    }
    fs::path path(const QString& relative) const { return fs::path(work_.filePath(relative).toStdString()); }
    void write(const QString& relative, const QByteArray& content) const {
        QDir().mkpath(QFileInfo(work_.filePath(relative)).absolutePath());
        QFile file(work_.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString& relative) const {
        QFile file(work_.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void install() const { InstallStagedFiles(path("staging"), path("install"), path("backup")); }

    QTemporaryDir work_;
};

TEST_F(InstallationSwap, ReplacesAndAddsFilesKeepingExecutableBits) {
    write("install/Vantrel", "old program");
    fs::permissions(path("install/Vantrel"), fs::perms::owner_all);
    write("install/keep.txt", "untouched");
    write("staging/Vantrel", "new program");
    fs::permissions(path("staging/Vantrel"), fs::perms::owner_read | fs::perms::owner_write);
    write("staging/strings/english.ksl", "new texts");
    install();
    EXPECT_EQ(read("install/Vantrel"), "new program");
    EXPECT_NE(fs::status(path("install/Vantrel")).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(read("install/strings/english.ksl"), "new texts");
    EXPECT_EQ(read("install/keep.txt"), "untouched");
}

// "a.txt" is replaced and "c/new.txt" added, then "z.txt" cannot be (a folder
// stands there): "a.txt" is the old one again and the new folder "c" is gone.
TEST_F(InstallationSwap, FailureHalfWayRestoresWhatWasReplaced) {
    write("install/a.txt", "old a");
    write("install/z.txt/inside", "a folder where a file should go");
    write("staging/a.txt", "new a");
    write("staging/z.txt", "new z");
    write("staging/c/new.txt", "new c");
    try {
        install();
        FAIL() << "installed";
    } catch (const InstallError& error) {
        EXPECT_TRUE(error.restored()) << error.what();
    }
    EXPECT_EQ(read("install/a.txt"), "old a");
    EXPECT_EQ(read("install/z.txt/inside"), "a folder where a file should go");
    EXPECT_FALSE(fs::exists(path("install/c")));
}

} // namespace
