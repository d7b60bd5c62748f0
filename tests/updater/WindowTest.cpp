// The thin window over the controller: captions from the texts, the check
// box stored on leaving.
#include "FUpdate.h"
#include "ReleaseMaking.h"
#include "ReleaseServer.h"
#include "UpdaterFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class UpdaterWindow : public UpdaterFixture {};

TEST_F(UpdaterWindow, ShowsTheLocalizedCaptionsAndStoresTheCheckBoxOnClose) {
    ReleaseServer server;
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    PublishRelease(server.root(), ReleaseHeader{}, {{"readme.txt", "new"}});
    configureUpdater(server.baseAddress());
    QDir(current()).mkdir("updater");
    // The localization goes under updater/ in the test's current folder, which SetUp made the
    // process's working folder.
    ASSERT_TRUE(QFile::copy(VANTREL_FIXTURES_DIR "/updater/localization_with_comment_between_keys.xml",
                            current() + "/updater/KeldaUpdaterLocalization.xml"));

    // The form is created before the updater starts; the expectations below check that the start
    // showed it with the PTBR texts.
    TUpdateForm form;
    ASSERT_TRUE(start({"Vantrel", "PTBR", "forcewindowopen"}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Atualizador KELDA");
    EXPECT_EQ(form.button_close->text(), "Fechar");
    EXPECT_EQ(form.button_begin->text(), "Check Updates"); // no Portuguese text for it: English
    EXPECT_TRUE(form.box_check_automatically->isChecked());

    // A click at (5, 5) lands on the box's indicator at its left edge and unchecks it; the
    // controller's flag changes at once.
    QTest::mouseClick(form.box_check_automatically, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Updater().CheckAutomatically);
    QTest::mouseClick(form.button_close, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Updater().Left);
    // The INI still held 1 before the close; leaving the window is what stores the unchecked box
    // as 0.
    EXPECT_EQ(iniValue(updaterIni(), "UPDATE", "CHECKUPDATE"), "0");
}

} // namespace
