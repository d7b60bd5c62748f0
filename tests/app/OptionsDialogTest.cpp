// The options dialog: the stored policies, language and password shown and
// stored back, LanguageChanged, and the digits-only masked password.
#include "DOptions.h"

#include "DialogTestSupport.h"
#include "TextsFit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Adds nothing to DialogTestBase; the subclass only gives these tests a suite name of their own.
class OptionsDialogTest : public DialogTestBase {};

// One round of the policy test: the AUTOWRITE and AUTOSAVE values stored before the dialog opens,
// and the checked button ids expected once it shows. For example, {2, 2, 2, -1} stores AUTOSAVE 2,
// but the Files group has only the ids 0 and 1, so no button is checked.
struct PolicyCase {
    int storedAutoWrite;
    int storedAutoSave;
    int shownAutoWrite; // -1: no item selected
    int shownAutoSave;
};

// Lets gtest name a failing round by its stored values alone, since the shown values follow from
// them.
void PrintTo(const PolicyCase& policy, std::ostream* out) {
    *out << "AUTOWRITE " << policy.storedAutoWrite << ", AUTOSAVE " << policy.storedAutoSave;
}

class OptionsPolicyTest : public OptionsDialogTest, public testing::WithParamInterface<PolicyCase> {};

// Ok stores the item indexes as shown: a policy without an item comes back
// as -1, with which it neither writes, saves nor asks.
TEST_P(OptionsPolicyTest, RadioGroupsShowAndStoreTheItemIndex) {
    // The values are stored before the dialog is built, because the checks right after show()
    // expect the dialog to have picked them up by then.
    const PolicyCase& policy = GetParam();
    SetAutoWrite(policy.storedAutoWrite);
    SetAutoSave(policy.storedAutoSave);

    TFormOptions dialog(nullptr);
    dialog.show();
    // QButtonGroup::checkedId() gives -1 when no button of the group is checked, which is how an
    // out-of-range stored value shows.
    EXPECT_EQ(dialog.GroupConfigurationItems->checkedId(), policy.shownAutoWrite);
    EXPECT_EQ(dialog.GroupFilesItems->checkedId(), policy.shownAutoSave);

    // The Ok click goes through the button itself, so the dialog's own accept path runs and writes
    // the settings.
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GetAutoWrite(), policy.shownAutoWrite);
    EXPECT_EQ(GetAutoSave(), policy.shownAutoSave);
}

// The rounds cover every valid item of each group, one value past each group's last id (2 for
// AUTOSAVE, 3 for AUTOWRITE), and -1 stored directly; the last two kinds come back as -1.
INSTANTIATE_TEST_SUITE_P(Stored, OptionsPolicyTest,
                         testing::Values(PolicyCase{0, 0, 0, 0}, PolicyCase{1, 1, 1, 1},
                                         PolicyCase{2, 1, 2, 1}, PolicyCase{2, 2, 2, -1},
                                         PolicyCase{3, 0, -1, 0}, PolicyCase{-1, -1, -1, -1}));

TEST_F(OptionsDialogTest, ChosenItemsAreStored) {
    SetAutoWrite(1);
    SetAutoSave(2);
    TFormOptions dialog(nullptr);
    dialog.show();
    // These assertions stop the test before button(2) or button(0) below could return null on a
    // group with fewer buttons.
    ASSERT_EQ(dialog.GroupConfigurationItems->buttons().size(), 3);
    ASSERT_EQ(dialog.GroupFilesItems->buttons().size(), 2);

    // click() rather than setChecked() so that the group sees the change as a user's choice, with
    // its signals.
    dialog.GroupConfigurationItems->button(2)->click();
    dialog.GroupFilesItems->button(0)->click();
    EXPECT_EQ(dialog.GroupConfigurationItems->checkedId(), 2);
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(GetAutoWrite(), 2);
    EXPECT_EQ(GetAutoSave(), 0);
}

TEST_F(OptionsDialogTest, ChangingTheLanguageAndOkStoresItAndMarksTheChange) {
    SetLanguage(0);
    TFormOptions dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.ComboLanguage->currentIndex(), 0);
    // ShownLanguage keeps the index shown at the start; the next test shows that Ok compares
    // against it rather than noting any change on the way.
    EXPECT_EQ(dialog.ShownLanguage, 0);

    dialog.ComboLanguage->setCurrentIndex(1);
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(GetLanguage(), 1);
    // Ok both stores the new index and raises the flag that the language changed.
    EXPECT_TRUE(GetLanguageChanged());
}

TEST_F(OptionsDialogTest, OkWithTheShownLanguageMarksNoChange) {
    SetLanguage(1);
    TFormOptions dialog(nullptr);
    dialog.show();
    // Back and forth ends on the language shown at the start.
    dialog.ComboLanguage->setCurrentIndex(0);
    // After 0 and then 1 again the combo is back on the starting index, so LanguageChanged must
    // stay false.
    dialog.ComboLanguage->setCurrentIndex(1);
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(GetLanguage(), 1);
    EXPECT_FALSE(GetLanguageChanged());
}

// The stored values are set once before the loop, so the Escape round also proves that the Cancel
// round wrote nothing back.
TEST_F(OptionsDialogTest, CancelStoresNothing) {
    SetAutoWrite(1);
    SetAutoSave(1);
    SetLanguage(0);
    SetDevicePassword(QStringLiteral("4321"));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Each round builds a fresh dialog that reads the same stored values.
        TFormOptions dialog(nullptr);
        dialog.show();
        dialog.GroupConfigurationItems->button(0)->click();
        dialog.GroupFilesItems->button(0)->click();
        dialog.ComboLanguage->setCurrentIndex(1);
        // The field is emptied before "99" is typed, so it holds a password that differs from the
        // stored one.
        dialog.EditPassword->clear();
        QTest::keyClicks(dialog.EditPassword, QStringLiteral("99"));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
        // Both Cancel and Escape reject the dialog, and the checks after it show that nothing was
        // stored.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(GetAutoWrite(), 1);
        EXPECT_EQ(GetAutoSave(), 1);
        EXPECT_EQ(GetLanguage(), 0);
        EXPECT_FALSE(GetLanguageChanged());
        EXPECT_EQ(GetDevicePassword(), QStringLiteral("4321"));
    }
}

// The list offers Portuguese and English; a stored language 2 to 4 (the
// updater writes them), which has no language file here, shows no item and
// is kept by Ok. The dialog's texts are the English ones meanwhile, so it
// stays usable; a language can still be chosen.
TEST_F(OptionsDialogTest, ALanguageTheListDoesNotOfferIsKeptAndTheDialogSpeaksEnglish) {
    SetLanguage(3);
    TFormOptions dialog(nullptr);
    dialog.show();
    // -1 means the combo has no current item, because index 3 is not among its two entries.
    EXPECT_EQ(dialog.ComboLanguage->currentIndex(), -1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    // GetTextIn(52, 1) is text 52 in language 1, the one the combo lists as English, so the
    // captions fall back to that language.
    EXPECT_EQ(dialog.GroupConfigurationItems->button(0)->text(), GetTextIn(52, 1));
    EXPECT_EQ(dialog.LabelPassword->text(), GetTextIn(61, 1));
    EXPECT_EQ(dialog.ButtonOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.ButtonCancel->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(GetLanguage(), 3);
    EXPECT_FALSE(GetLanguageChanged());

    // A second dialog checks that, even with no item shown, choosing item 0 stores it and counts
    // as a change.
    TFormOptions again(nullptr);
    again.show();
    again.ComboLanguage->setCurrentIndex(0);
    QTest::mouseClick(again.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(GetLanguage(), 0);
    EXPECT_TRUE(GetLanguageChanged());
}

TEST_F(OptionsDialogTest, PasswordTakesDigitsOnlyAndIsMasked) {
    SetDevicePassword(QStringLiteral("4321"));
    TFormOptions dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.EditPassword->text(), QStringLiteral("4321"));
    EXPECT_EQ(dialog.EditPassword->echoMode(), QLineEdit::Password);

    dialog.EditPassword->clear();
    // The field takes only digits: the letters, the dash and the space are dropped, leaving
    // "1234".
    QTest::keyClicks(dialog.EditPassword, QStringLiteral("12ab-3 4"));
    EXPECT_EQ(dialog.EditPassword->text(), QStringLiteral("1234"));
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("1234"));
}

TEST_F(OptionsDialogTest, AnEmptyPasswordIsStored) {
    SetDevicePassword(QStringLiteral("4321"));
    TFormOptions dialog(nullptr);
    dialog.show();
    dialog.EditPassword->clear();
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    // Clearing the field stores an empty password in place of "4321"; the empty field is not
    // treated as "keep the old one".
    EXPECT_EQ(GetDevicePassword(), QString());
}

TEST_F(OptionsDialogTest, CaptionsFollowTheLanguageButTheLanguageNamesDoNot) {
    SetLanguage(1);
    TFormOptions dialog(nullptr);
    // Before show() the window still has its design caption; the texts of the chosen language are
    // applied only once it shows.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Opções")); // design caption before showing
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(dialog.GroupConfiguration->title(), GetText(51));
    EXPECT_EQ(dialog.GroupConfigurationItems->button(0)->text(), GetText(52));
    EXPECT_EQ(dialog.GroupConfigurationItems->button(1)->text(), GetText(53));
    EXPECT_EQ(dialog.GroupConfigurationItems->button(2)->text(), GetText(54));
    EXPECT_EQ(dialog.GroupFiles->title(), GetText(7));
    EXPECT_EQ(dialog.GroupFilesItems->button(0)->text(), GetText(55));
    EXPECT_EQ(dialog.GroupFilesItems->button(1)->text(), GetText(56));
    EXPECT_EQ(dialog.GroupInterface->title(), GetText(57));
    EXPECT_EQ(dialog.LabelLanguage->text(), GetText(58));
    EXPECT_EQ(dialog.GroupBox1->title(), GetText(60));
    EXPECT_EQ(dialog.LabelPassword->text(), GetText(61));
    EXPECT_EQ(dialog.ButtonOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.ButtonCancel->text(), QStringLiteral("Cancel"));
    // The language names stay in their own language whatever language is chosen, so a user can
    // still find theirs.
    EXPECT_EQ(dialog.ComboLanguage->itemText(0), QStringLiteral("Português"));
    EXPECT_EQ(dialog.ComboLanguage->itemText(1), QStringLiteral("English"));
}

TEST_F(OptionsDialogTest, CaptionsFitAndThePasswordFieldHasItsNaturalHeightInBothLanguages) {
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        TFormOptions dialog(nullptr);
        dialog.show();
        // ExpectTextsFit comes from TextsFit.h and is run against both languages, whose captions
        // differ in length.
        ExpectTextsFit(&dialog);
        EXPECT_GE(dialog.EditPassword->height(), dialog.EditPassword->sizeHint().height());
        EXPECT_GE(dialog.size().width(), 281);
        EXPECT_GE(dialog.size().height(), 355);
        // geometry().bottom() is inclusive, so bottom() + 1 is the first row below the group, and
        // a gap of 6 follows it. For example, GroupConfiguration at y 8 with height 97 has bottom
        // 104, so GroupFiles starts at 111.
        EXPECT_EQ(dialog.GroupFiles->y(), dialog.GroupConfiguration->geometry().bottom() + 1 + 6);
        EXPECT_EQ(dialog.GroupBox1->y(), dialog.GroupInterface->geometry().bottom() + 1 + 6);
        EXPECT_EQ(dialog.ButtonOk->y(), dialog.GroupBox1->geometry().bottom() + 1 + 6);
        // Below the buttons the margin is 8: ButtonOk's bottom at 322 + 25 - 1 = 346 gives 346 + 1
        // + 8 = 355, the design height.
        EXPECT_EQ(dialog.height(), dialog.ButtonOk->geometry().bottom() + 1 + 8);
    }
}

// The dialog is never shown here, so every size and geometry is the design value, before any
// layout for the language.
TEST_F(OptionsDialogTest, DesignOfTheWindow) {
    TFormOptions dialog(nullptr);
    EXPECT_EQ(dialog.size(), QSize(281, 355));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    EXPECT_EQ(dialog.GroupConfiguration->geometry(), QRect(8, 8, 265, 97));
    EXPECT_EQ(dialog.GroupFiles->geometry(), QRect(8, 111, 265, 82));
    EXPECT_EQ(dialog.GroupInterface->geometry(), QRect(8, 199, 265, 58));
    EXPECT_EQ(dialog.GroupBox1->geometry(), QRect(8, 263, 265, 53));
    EXPECT_EQ(dialog.ButtonOk->geometry(), QRect(46, 322, 83, 25));
    EXPECT_EQ(dialog.ButtonCancel->geometry(), QRect(158, 322, 83, 25));
    // A combo that is not editable lets only the listed languages be picked.
    EXPECT_FALSE(dialog.ComboLanguage->isEditable());
}

} // namespace
