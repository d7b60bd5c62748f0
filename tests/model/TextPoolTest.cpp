// Equal texts of descriptions read as one shared QString, within a pool and,
// under a SharedTextPoolScope, across the descriptions a reading thread of a
// folder pass reads.
#include "TextPool.h"
#include "DescriptionTestSupport.h"
#include "ReadingLanes.h"

#include <QDir>

#include <gtest/gtest.h>

#include <set>

#include <string>

namespace {

TEST(TextPool, EqualTextsShareOneStringInEitherLifetime) {
    for (const TextPool::Lifetime lifetime : {TextPool::Lifetime::Owned, TextPool::Lifetime::Permanent}) {
        SCOPED_TRACE(lifetime == TextPool::Lifetime::Owned ? "owned" : "permanent");
        TextPool pool(lifetime);
        const std::string first = "VALUE * 10";
        const std::string second = "VALUE * 10"; // equal, elsewhere in memory
        const QString a = pool.text(first);
        const QString b = pool.text(second);
        EXPECT_EQ(a, "VALUE * 10");
        EXPECT_EQ(a.constData(), b.constData());
        EXPECT_EQ(pool.text("Prüfung °C"), QString::fromUtf8("Prüfung °C"));
        EXPECT_NE(pool.text("VALUE * 1"), a);

        // Enough texts to make the pool grow several times; all stay right.
        for (int i = 0; i < 5000; ++i)
            pool.text(QByteArray("HR_P").append(QByteArray::number(i)).toStdString());
        for (int i = 0; i < 5000; i += 499)
            EXPECT_EQ(pool.text(QByteArray("HR_P").append(QByteArray::number(i)).toStdString()),
                      QStringLiteral("HR_P%1").arg(i));
        EXPECT_EQ(pool.text(first).constData(), a.constData());
    }
}

TEST(TextPool, EmptyTextsComeOutAsFromUtf8GivesThem) {
    TextPool pool(TextPool::Lifetime::Permanent);
    EXPECT_TRUE(pool.text(std::string_view()).isNull());
    EXPECT_EQ(pool.text(std::string_view("", 0)).isNull(), QString::fromUtf8("", 0).isNull());
    EXPECT_TRUE(pool.text(std::string_view("", 0)).isEmpty());
}

TEST(TextPool, PermanentTextsBehaveAsOrdinaryStrings) {
    TextPool pool(TextPool::Lifetime::Permanent);
    QString text = pool.text("HR_SETPOINT");
    EXPECT_EQ(text.utf16()[text.size()], 0) << "terminated like a string's own text";
    text[0] = QLatin1Char('X');
    text += QStringLiteral("_2");
    EXPECT_EQ(text, "XR_SETPOINT_2");
    EXPECT_EQ(pool.text("HR_SETPOINT"), "HR_SETPOINT") << "a change of a copy leaves the pool's text alone";
}

class SharedTexts : public DataFolderTest {};

TEST_F(SharedTexts, DescriptionsOfOneFolderShareTheirTexts) {
    // Each reading thread has a pool of its own: an equal text is stored
    // once per thread at most, however many files repeat it.
    ASSERT_TRUE(QDir(dataFolder.path()).mkdir("descriptors"));
    const QByteArray description = descriptionFixture("current_format_complete.kdd");
    constexpr int Files = 12;
    for (int file = 0; file < Files; ++file)
        writeDataFile(QStringLiteral("descriptors/%1.kdd").arg(file), description);

    const QList<Device> devices = readAllDeviceDescriptions();
    ASSERT_EQ(devices.size(), Files);
    std::set<const QChar*> identifiers, descriptions;
    for (const Device& device : devices) {
        const RegisterInformation* information = device.Registers.Registers[0]->information();
        EXPECT_EQ(information->UniqueIdentifier, "HR_SETPOINT");
        identifiers.insert(information->UniqueIdentifier.constData());
        descriptions.insert(information->Description.constData());
    }
    EXPECT_LE(identifiers.size(), static_cast<std::size_t>(readingLaneCount()));
    EXPECT_LE(descriptions.size(), static_cast<std::size_t>(readingLaneCount()));
}

} // namespace
