// The signed release control file: nothing of it is trusted unless its
// signature verifies over the exact bytes before "[SIGNATURE]".
#include "CWebUpdate.h"
#include "QtPrinting.h"
#include "ReleaseControlFile.h"
#include "ReleaseMaking.h"
#include "ReleaseSignature.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Two published files. Their contents give the expected entries below: 12 bytes for "core package"
// and the SHA-256 of "read me".
const std::vector<PublishedFile> files{{"core.tar.gz", "core package"}, {"readme.txt", "read me"}};

// The key under which SignedControlFile's output verifies, as the first test shows.
QByteArray testKey() {
    return DecodeReleasePublicKey(TestPublicKeyBase64());
}

TEST(ControlFile, SignedFileIsRead) {
    // The application, version and date come from ControlFileBody's release section. Each file's
    // size and hash come from its published content.
    const ReleaseDescription release =
        ReadReleaseControlFile(SignedControlFile(ControlFileBody({}, files)), testKey());
    EXPECT_EQ(release.Application, "Vantrel");
    EXPECT_EQ(release.Version, "2.0.0.0");
    EXPECT_EQ(release.Date, "25/03/2024");
    ASSERT_EQ(release.Files.size(), 2u);
    EXPECT_EQ(release.Files[0].Name, "core.tar.gz");
    EXPECT_EQ(release.Files[0].Size, 12);
    EXPECT_EQ(release.Files[1].Name, "readme.txt");
    EXPECT_EQ(release.Files[1].Sha256, QCryptographicHash::hash("read me", QCryptographicHash::Sha256));
}

// Each case builds the served bytes from the unsigned body and names the error kind that must
// result.
struct SignatureCase {
    const char* name;
    // Turns a correctly signed file into the one served.
    QByteArray (*serve)(const QByteArray& body);
    ControlFileError::Kind kind;
};

void PrintTo(const SignatureCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(BrokenSignature, IsRefused) {
    const QByteArray served = GetParam().serve(ControlFileBody({}, files));
    // Reaching FAIL means the file was accepted. Any ControlFileError is caught so that its kind
    // can be compared.
    try {
        ReadReleaseControlFile(served, testKey());
        FAIL() << "accepted";
    } catch (const ControlFileError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSignature,
    ::testing::Values(
        SignatureCase{"missing", [](const QByteArray& body) { return body; },
                      ControlFileError::Kind::NotSigned},
        SignatureCase{"empty", [](const QByteArray& body) { return body + "[SIGNATURE]\nED25519=\n"; },
                      ControlFileError::Kind::NotSigned},
        SignatureCase{"not_base64",
                      [](const QByteArray& body) { return body + "[SIGNATURE]\nED25519=%%%\n"; },
                      ControlFileError::Kind::NotSigned},
        SignatureCase{"version_changed_after_signing",
                      [](const QByteArray& body) {
                          // The file is signed first and edited afterwards, so the signed bytes
                          // and the signature no longer agree. The result is BadSignature, not
                          // Malformed.
                          QByteArray signedFile = SignedControlFile(body);
                          return signedFile.replace("VERSION=2.0.0.0", "VERSION=9.0.0.0");
                      },
                      ControlFileError::Kind::BadSignature},
        SignatureCase{"line_added_before_signature",
                      [](const QByteArray& body) {
                          // Keeps what SignedControlFile placed after the body's length, which is
                          // the signature section, and attaches it after an inserted files line.
                          // The signature then covers fewer bytes than are served.
                          const QByteArray signature = SignedControlFile(body).mid(body.size());
                          return body + "evil.zip=1," + QByteArray(64, 'a') + "\n" + signature;
                      },
                      ControlFileError::Kind::BadSignature},
        SignatureCase{"signed_by_another_key",
                      [](const QByteArray& body) {
                          // A well-formed 64-byte signature that is base64-encoded. Unlike the
                          // empty and %%% cases, it gets checked, and it fails as BadSignature
                          // rather than NotSigned.
                          QByteArray signature(64, '\x5a');
                          return body + "[SIGNATURE]\nED25519=" + signature.toBase64() + "\n";
                      },
                      ControlFileError::Kind::BadSignature}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlFile, SignatureOfAnotherKeyHolderIsRefused) {
    const QByteArray served = SignedControlFile(ControlFileBody({}, files));
    // A real signature checked under a different public key must also be refused.
    EXPECT_THROW(ReadReleaseControlFile(served, DecodeReleasePublicKey(OtherPublicKeyBase64())),
                 ControlFileError);
    // A key setting that is not a key verifies nothing.
    EXPECT_TRUE(DecodeReleasePublicKey("not a key").isEmpty());
    // Bad key text decodes to an empty key. With an empty key, every file must fail rather than
    // the check being skipped.
    EXPECT_THROW(ReadReleaseControlFile(served, QByteArray()), ControlFileError);
}

// Only the signed part is read: text after the signature section changes
// nothing of the release.
TEST(ControlFile, TextAfterTheSignatureIsIgnored) {
    const QByteArray served =
        SignedControlFile(ControlFileBody({}, files)) + "[FILES]\nevil.zip=1," + QByteArray(64, 'b') + "\n";
    EXPECT_EQ(ReadReleaseControlFile(served, testKey()).Files.size(), 2u);
}

// Bodies that sign correctly but break a content rule, so only the Malformed kind may result.
struct MalformedCase {
    const char* name;
    QByteArray body;
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class MalformedRelease : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRelease, IsRefusedEvenWhenSigned) {
    try {
        ReadReleaseControlFile(SignedControlFile(GetParam().body), testKey());
        FAIL() << "accepted";
    } catch (const ControlFileError& error) {
        EXPECT_EQ(error.kind(), ControlFileError::Kind::Malformed) << error.what();
    }
}

// 64 characters, the length of a hex SHA-256 digest; "abc" in short_hash is the too-short
// counterpart.
const QByteArray hash(64, 'a');
// A valid release section, used by the rows where the header is not the point being tested.
const QByteArray header = "[RELEASE]\nAPPLICATION=Vantrel\nVERSION=2.0\nDATE=25/03/2024\n";

// The rows show the rules: a [FILES] section must be present, names must be bare with no '/' or
// '..', the size must come before a 64-character hash, and names must be unique ignoring case
// (core.zip against CORE.zip). The version must be numeric and dotted, the date written like
// 25/03/2024 rather than 2024-03-25, and APPLICATION must be present.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRelease,
    ::testing::Values(
        MalformedCase{"no_files", header},
        MalformedCase{"path_in_name", header + "[FILES]\n../Vantrel=1," + hash + "\n"},
        MalformedCase{"folder_in_name", header + "[FILES]\nbin/Vantrel=1," + hash + "\n"},
        MalformedCase{"short_hash", header + "[FILES]\ncore.zip=1,abc\n"},
        MalformedCase{"no_size", header + "[FILES]\ncore.zip=" + hash + "\n"},
        MalformedCase{"listed_twice", header + "[FILES]\ncore.zip=1," + hash + "\nCORE.zip=1," + hash + "\n"},
        MalformedCase{"bad_version", "[RELEASE]\nAPPLICATION=Vantrel\nVERSION=2.x\nDATE=25/03/2024\n"
                                     "[FILES]\ncore.zip=1," +
                                         hash + "\n"},
        MalformedCase{"bad_date", "[RELEASE]\nAPPLICATION=Vantrel\nVERSION=2\nDATE=2024-03-25\n"
                                  "[FILES]\ncore.zip=1," +
                                      hash + "\n"},
        MalformedCase{"no_application", "[RELEASE]\nVERSION=2\nDATE=25/03/2024\n"
                                        "[FILES]\ncore.zip=1," +
                                            hash + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseVersion, ComparesPartByPartWithMissingPartsZero) {
    EXPECT_GT(*ParseReleaseVersion("1.10"), *ParseReleaseVersion("1.9.9.9"));
    EXPECT_EQ(*ParseReleaseVersion("2"), *ParseReleaseVersion("2.0.0.0"));
    EXPECT_FALSE(ParseReleaseVersion("1.2.3.4.5"));
    EXPECT_FALSE(ParseReleaseVersion("v1"));
    EXPECT_FALSE(ParseReleaseVersion(""));
}

TEST(ControlFileAddress, IsBaseAppNameSlashAppNameDotInfOnPort81ByDefault) {
    EXPECT_EQ(ControlFileAddress("http://updates.test/", 81, "Vantrel").toString(),
              "http://updates.test:81/Vantrel/Vantrel.INF");
    EXPECT_EQ(ControlFileAddress("http://updates.test/releases", 81, "Vantrel").toString(),
              "http://updates.test:81/releases/Vantrel/Vantrel.INF");
    EXPECT_EQ(ControlFileAddress("http://127.0.0.1:8080/", 81, "Vantrel").toString(),
              "http://127.0.0.1:8080/Vantrel/Vantrel.INF");
}

} // namespace
