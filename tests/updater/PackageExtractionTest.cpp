// Release packages are unpacked entry by entry; an entry that could land
// outside the installation folder refuses the whole package.
#include "PackageExtraction.h"
#include "QtPrinting.h"
#include "ReleaseMaking.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The fixtures folder comes from VANTREL_FIXTURES_DIR, a string literal joined at compile time
// with "/updater"; fixtures are read where they are and are not copied into the work folder.
fs::path fixture(const char* name) {
    return fs::path(VANTREL_FIXTURES_DIR "/updater") / name;
}

class PackageExtraction : public ::testing::Test {
protected:
    // Staging sits two levels inside a fresh temporary folder, so an entry that escapes by ".." or
    // through a link lands in install/ or in the work folder itself, where everything() sees it.
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(QDir(work_.path()).mkpath("install/staging"));
        staging = fs::path(work_.filePath("install/staging").toStdString());
    }
    // Everything under the work folder, the staging folder's content
    // included, as relative paths.
    QStringList everything() const {
        QStringList found;
        for (const auto& entry : fs::recursive_directory_iterator(work_.path().toStdString()))
            found << QString::fromStdString(
                entry.path().lexically_relative(work_.path().toStdString()).string());
        // Sorted so that two listings compare equal whatever order the directory iteration gave.
        found.sort();
        return found;
    }
    // Puts a generated package in the work folder, beside install/ and not inside staging, and
    // returns its path for ExtractReleasePackage.
    fs::path write(const char* name, const QByteArray& content) const {
        QFile file(work_.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return fs::path(work_.filePath(name).toStdString());
    }

    QTemporaryDir work_;
    fs::path staging;
};

TEST_F(PackageExtraction, FoldersFilesModesAndInsideLinksAreUnpacked) {
    ExtractReleasePackage(fixture("release_with_folders_and_link.tar.gz"), staging);
    EXPECT_TRUE(fs::is_regular_file(staging / "strings/english.ksl"));
    // The link keeps its relative target text "libpart.so.1"; a link that stays inside staging is
    // allowed.
    EXPECT_EQ(fs::read_symlink(staging / "lib/libpart.so"), "libpart.so.1");
    // Mode bits stored in the archive are applied, so bin/tool must have its owner execute bit.
    EXPECT_NE(fs::status(staging / "bin/tool").permissions() & fs::perms::owner_exec, fs::perms::none);
    QFile texts(QString::fromStdString((staging / "strings/english.ksl").string()));
    ASSERT_TRUE(texts.open(QIODevice::ReadOnly));
    EXPECT_EQ(texts.readAll(), "english texts\n");
}

TEST_F(PackageExtraction, ZipWrittenByLibarchiveIsUnpacked) {
    // A zip written by MakePackage rather than a fixture, so the extractor must read the output of
    // libarchive's own zip writer; mode 0644 and no link target make it a plain file.
    const fs::path package = write("core.zip", MakePackage(PackageFormat::Zip, {{"a/b.txt", "b", 0644, {}}}));
    ExtractReleasePackage(package, staging);
    EXPECT_TRUE(fs::is_regular_file(staging / "a/b.txt"));
}

struct UnsafeCase {
    const char* package;
    const char* shows;
};

// Lets gtest print the fixture's name in failure output instead of the struct's raw bytes.
void PrintTo(const UnsafeCase& c, std::ostream* out) {
    *out << c.package;
}

class UnsafePackage : public PackageExtraction, public ::testing::WithParamInterface<UnsafeCase> {};

// Nothing is written outside the staging folder, whatever was unpacked
// before the entry that stopped it.
TEST_P(UnsafePackage, IsRefusedAndNothingLandsOutside) {
    const QStringList before = everything();
    try {
        ExtractReleasePackage(fixture(GetParam().package), staging);
        // FAIL() returns from the test and is reached only if nothing was thrown; an exception
        // other than PackageError escapes the catch and gtest reports it as a failure.
        FAIL() << GetParam().shows << " was unpacked";
    } catch (const PackageError& error) {
        EXPECT_EQ(error.kind(), PackageError::Kind::Unsafe) << error.what();
    }
    for (const QString& path : everything())
        EXPECT_TRUE(before.contains(path) || path.startsWith("install/staging/")) << path.toStdString();
    // This fixed path is checked after every case, not only after the absolute-entry one.
    EXPECT_FALSE(QFile::exists("/tmp/keldaupdater-absolute-entry.txt"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnsafePackage,
                         ::testing::Values(UnsafeCase{"parent_entry.zip", "an entry with .."},
                                           UnsafeCase{"windows_drive_entry.zip", "an entry naming a drive"},
                                           UnsafeCase{"absolute_entry.tar.gz", "an absolute entry"},
                                           UnsafeCase{"symlink_outside.tar.gz", "a link leading outside"},
                                           UnsafeCase{"link_through_link_outside.tar.gz",
                                                      "a link leading outside through another link"},
                                           UnsafeCase{"hardlink_outside.tar",
                                                      "a hard link to a file outside"}),
                         [](const auto& info) {
                             // gtest parameter names may hold only letters, digits and
                             // underscores, so every other character becomes '_':
                             // "parent_entry.zip" becomes "parent_entry_zip".
                             std::string name = info.param.package;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A later entry must not write through a link planted by an earlier one,
// even one pointing inside.
TEST_F(PackageExtraction, EntryThroughAnEarlierLinkIsRefused) {
    // "lib" is a link to "strings", both inside staging, and "strings/x" is ordinary; "lib/y"
    // would resolve through the link to strings/y, so the package must be refused even though that
    // place is inside.
    const fs::path package = write(
        "through.tar.gz",
        MakePackage(PackageFormat::TarGz,
                    {{"lib", {}, 0777, "strings"}, {"strings/x", "x", 0644, {}}, {"lib/y", "y", 0644, {}}}));
    // Only the exception type is checked here, not its kind.
    EXPECT_THROW(ExtractReleasePackage(package, staging), PackageError);
}

TEST_F(PackageExtraction, DamagedPackageIsUnreadable) {
    // The name ends in .zip but no reader accepts the bytes, so the kind must be Unreadable, kept
    // apart from Unsafe.
    const fs::path package = write("damaged.zip", "PK\x03\x04 this is not a zip");
    try {
        ExtractReleasePackage(package, staging);
        FAIL() << "unpacked";
    } catch (const PackageError& error) {
        EXPECT_EQ(error.kind(), PackageError::Kind::Unreadable);
    }
}

TEST(SafeEntryParts, SplitsOnBothSeparatorsAndRefusesEscapes) {
    // Both '/' and '\' split the path, and "." and empty parts are dropped, so "./a\\b//c" gives
    // exactly three parts.
    EXPECT_EQ(*SafeEntryParts("./a\\b//c"), (std::vector<std::string>{"a", "b", "c"}));
    // A ".." part, a leading backslash and a drive-style "c:" prefix each give no value.
    EXPECT_FALSE(SafeEntryParts("a/../b"));
    EXPECT_FALSE(SafeEntryParts("\\a"));
    EXPECT_FALSE(SafeEntryParts("c:a"));
    // ".." is refused only as a whole part: "a..b" and "c.." are ordinary names, giving two parts.
    EXPECT_TRUE(SafeEntryParts("a..b/c..")->size() == 2);
}

TEST(ReleasePackageNames, AreKnownByTheirEnding) {
    // The ending is matched regardless of case ("core.CAB", "core.TGZ"); a bare ".gz" and a ".sig"
    // after ".zip" do not count.
    for (const char* name : {"core.zip", "core.CAB", "core.tar.gz", "core.TGZ", "core.tar"})
        EXPECT_TRUE(IsReleasePackage(name)) << name;
    for (const char* name : {"Vantrel", "readme.txt", "core.gz", "core.zip.sig"})
        EXPECT_FALSE(IsReleasePackage(name)) << name;
}

} // namespace
