// The about dialog: the program's name and version and one line per
// supported device, in the current language.
#include "DAbout.h"

#include "Catalogue.h"
#include "DataPaths.h"
#include "DialogTestSupport.h"
#include "ProgramVersion.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// TearDown resets the catalogue and the data directory so later tests do not see the fixture
// catalogue.
class AboutDialogTest : public DialogTestBase {
protected:
    void TearDown() override {
        resetCatalogueForTesting();
        DataPaths::setDataDirectory({});
        DialogTestBase::TearDown();
    }

    // K5 "Kelda K5" firmware 12 version 3; K9, named with a language text,
    // firmware 205 version 2, paired with two interface descriptions.
    static void loadFixtureCatalogue() {
        DataPaths::setDataDirectory(std::filesystem::path(VANTREL_FIXTURES_DIR) / "app-dialogs" /
                                    "about_devices");
        loadCatalogue();
    }
};

// Three lines are expected, and the last two are identical.
TEST_F(AboutDialogTest, ListsEverySupportedDeviceInTheCurrentLanguage) {
    loadFixtureCatalogue();
    const CatalogueReport& report = lastCatalogueReport();
    // On failure, the message lists the description and interface files read and those that
    // failed, to show why the count differs.
    ASSERT_EQ(listDevices().size(), 3) << report.devices.filesRead.join(' ').toStdString() << " / "
                                       << report.devices.failures.join(' ').toStdString() << " / "
                                       << report.interfaces.filesRead.join(' ').toStdString() << " / "
                                       << report.interfaces.failures.join(' ').toStdString();
    // In language 1 the second device's name reads "KC-340 Process Controller"; language 0 gives
    // the other name checked in the next test.
    SetLanguage(1);
    TDialogAbout dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.MemoDevices->toPlainText(), QStringLiteral("Kelda K5 - f12 - v3\n"
                                                                "KC-340 Process Controller - f205 - v2\n"
                                                                "KC-340 Process Controller - f205 - v2"));
}

// Showing the dialog twice must not append the list a second time: three blocks, one per line.
TEST_F(AboutDialogTest, ShowingAgainListsTheDevicesOnce) {
    loadFixtureCatalogue();
    SetLanguage(0);
    TDialogAbout dialog(nullptr);
    dialog.show();
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.MemoDevices->document()->blockCount(), 3);
    EXPECT_TRUE(dialog.MemoDevices->toPlainText().startsWith(
        QStringLiteral("Kelda K5 - f12 - v3\n"
                       "KC-340 Controlador de Processo - f205")));
}

TEST_F(AboutDialogTest, WithoutDescriptionsTheListIsEmpty) {
    // Without a loaded catalogue the memo stays empty.
    resetCatalogueForTesting();
    TDialogAbout dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.MemoDevices->toPlainText(), QString());
}

TEST_F(AboutDialogTest, NameVersionAndCaptions) {
    SetLanguage(1);
    TDialogAbout dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.LabelName->text(), QStringLiteral("Vantrel"));
    EXPECT_TRUE(dialog.LabelName->font().bold());
    EXPECT_EQ(dialog.LabelVersionNumber->text(), ProgramVersionText());
    // The version text has four dot-separated numbers.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(dialog.LabelVersionNumber->text())
                    .hasMatch());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(dialog.LabelVersion->text(), GetText(41));
    EXPECT_EQ(dialog.GroupDevices->title(), GetText(59));
    EXPECT_EQ(dialog.ButtonOk->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog.MemoDevices->isReadOnly());
    EXPECT_EQ(dialog.MemoDevices->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The update controls exist but are not offered.
    EXPECT_FALSE(dialog.auto_check_updates->isVisible());
    EXPECT_FALSE(dialog.button_search_updates->isVisible());
    EXPECT_EQ(dialog.auto_check_updates->text(), GetText(1212));
    EXPECT_EQ(dialog.button_search_updates->text(), GetText(1213));
}

// The OK button and the Escape key each hide the dialog.
TEST_F(AboutDialogTest, OkAndEscapeCloseTheDialog) {
    {
        TDialogAbout dialog(nullptr);
        dialog.show();
        QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        TDialogAbout dialog(nullptr);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
}

} // namespace
