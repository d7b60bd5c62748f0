// Equal texts of descriptions read as one shared QString, within a pool and,
// under a SharedTextPoolScope, across the descriptions of a folder.
#include "TextPool.h"
#include "DescriptionTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(QDir(dataFolder.path()).mkdir("descriptors"));
    const QByteArray description = descriptionFixture("current_format_complete.kdd");
    writeDataFile("descriptors/a.kdd", description);
    writeDataFile("descriptors/b.kdd", description);

    const QList<Device> devices = readAllDeviceDescriptions();
    ASSERT_EQ(devices.size(), 2);
    const RegisterInformation* first = devices[0].Registers.Registers[0]->information();
    const RegisterInformation* second = devices[1].Registers.Registers[0]->information();
    EXPECT_EQ(first->UniqueIdentifier, "HR_SETPOINT");
    EXPECT_EQ(first->UniqueIdentifier.constData(), second->UniqueIdentifier.constData());
    EXPECT_EQ(first->Description.constData(), second->Description.constData());
}

} // namespace
