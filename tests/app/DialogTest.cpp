// TDialog, the general-purpose dialog: layouts and button sets, texts by
// identifier and by text, the input field, and how each way of closing it
// ends (callers treat everything but Cancel as yes).
#include "DDialog.h"

#include "DialogTestSupport.h"
#include "TextsFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The fixture adds nothing of its own, so each test here gets a temporary settings folder, the
// bundled language files with language 0 selected, and message boxes recorded in `messages`.
class GenericDialogTest : public DialogTestBase {};

// One parameter row: the constructor's button set and layout, the captions expected on the two
// buttons, whether the input field shows, and the expected top edge of both buttons.
struct LayoutCase {
    int buttonSet;
    int layout;
    const char* positive; // in Portuguese
    const char* negative;
    bool field;
    int buttonTop;
};

// GoogleTest finds this overload by argument lookup, so a failing case is reported by its set and
// layout instead of as raw bytes.
void PrintTo(const LayoutCase& shape, std::ostream* out) {
    *out << "button set " << shape.buttonSet << ", layout " << shape.layout;
}

class GenericDialogLayoutTest : public GenericDialogTest, public testing::WithParamInterface<LayoutCase> {};

// Sets 0 and 1 only change the captions, and layouts 0 and 1 only decide the field. The window
// keeps 409 by 122 throughout, while the buttons sit at 88 with the field and 78 without.
TEST_P(GenericDialogLayoutTest, ButtonSetAndLayoutShapeTheDialog) {
    const LayoutCase& shape = GetParam();
    TDialog dialog(nullptr, shape.buttonSet, shape.layout);
    dialog.show();
    EXPECT_EQ(dialog.ButtonPositive->text(), QString::fromUtf8(shape.positive));
    EXPECT_EQ(dialog.ButtonNegative->text(), QString::fromUtf8(shape.negative));
    EXPECT_EQ(dialog.EditInput->isVisible(), shape.field);
    EXPECT_EQ(dialog.LabelEdit->isVisible(), shape.field);
    EXPECT_EQ(dialog.ButtonPositive->geometry(), QRect(76, shape.buttonTop, 105, 25));
    EXPECT_EQ(dialog.ButtonNegative->geometry(), QRect(228, shape.buttonTop, 105, 25));
    EXPECT_EQ(dialog.LabelText->geometry(), QRect(9, 17, 384, 39));
    EXPECT_EQ(dialog.size(), QSize(409, 122));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GenericDialogLayoutTest,
    testing::Values(LayoutCase{0, 0, "Sim", "Não", true, 88}, LayoutCase{1, 1, "Ok", "Cancelar", false, 78},
                    LayoutCase{0, 1, "Sim", "Não", false, 78}, LayoutCase{1, 0, "Ok", "Cancelar", true, 88},
                    // Other sets and layouts keep the design: no captions, field shown.
                    LayoutCase{2, 2, "", "", true, 88}, LayoutCase{-1, -1, "", "", true, 88}));

// Button set 1 with layout 0 is used here, so the field and its label are part of the checked
// geometry.
TEST_F(GenericDialogTest, DesignOfTheWindow) {
    TDialog dialog(nullptr, 1, 0);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    // The message box is a read-only text view without focus, so Tab and typing go to the field
    // and buttons, never to the message.
    EXPECT_TRUE(dialog.LabelText->isReadOnly());
    EXPECT_EQ(dialog.LabelText->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog.LabelEdit->geometry(), QRect(9, 65, 94, 13));
    EXPECT_EQ(dialog.EditInput->geometry(), QRect(119, 62, 274, 21));
}

TEST_F(GenericDialogTest, TextIdsSetCaptionMessageAndLabel) {
    SetLanguage(1);
    TDialog dialog(nullptr, 1, 0);
    // This first call is overwritten by the second. The checks show that the caption, message and
    // label all come from the last call.
    dialog.SetTextIds(46, 90, 15);
    dialog.SetTextIds(6, 116, 61);
    EXPECT_EQ(dialog.windowTitle(), GetText(6));
    // The message box holds only the last message.
    EXPECT_EQ(dialog.LabelText->toPlainText(), GetText(116));
    EXPECT_EQ(dialog.LabelEdit->text(), QStringLiteral("Instrument password:"));
}

TEST_F(GenericDialogTest, TextsAreTranslatedWhenTheyAreLanguageTexts) {
    SetLanguage(1);
    TDialog dialog(nullptr, 1, 1);
    // The texts are given in Portuguese while language 1 is active. The caption and label are
    // texts of the language files and come back in English, while the message is not one of them
    // and stays as written.
    dialog.SetTexts(QStringLiteral("Opções"), QStringLiteral("Gravar o setpoint agora?"),
                    QStringLiteral("Senha do equipamento:"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(dialog.LabelText->toPlainText(), QStringLiteral("Gravar o setpoint agora?"));
    EXPECT_EQ(dialog.LabelEdit->text(), QStringLiteral("Instrument password:"));

    // An empty caption clears the title instead of keeping the earlier one.
    dialog.SetTexts(QString(), QStringLiteral("Second"), QString());
    EXPECT_EQ(dialog.windowTitle(), QString());
    EXPECT_EQ(dialog.LabelText->toPlainText(), QStringLiteral("Second"));
}

TEST_F(GenericDialogTest, InputFieldIsPresetAndRead) {
    TDialog dialog(nullptr, 1, 0);
    dialog.SetInputText(QStringLiteral("17"));
    EXPECT_EQ(dialog.EditInput->text(), QStringLiteral("17"));
    dialog.show();
    // setText leaves the cursor at the end, so the typed "5" is appended and the field reads
    // "175".
    QTest::keyClicks(dialog.EditInput, QStringLiteral("5"));
    EXPECT_EQ(dialog.InputText(), QStringLiteral("175"));
}

// Every use of the dialog in the program, with its texts as the program
// sets them: in both languages the captions show whole, the field has its
// natural height beside its label, and the whole message is shown.
TEST_F(GenericDialogTest, EveryUseShowsItsTextsWholeInBothLanguages) {
    struct Use {
        int buttonSet;
        int layout;
        StringsList::String caption, message, label;
    };
    // Each entry is button set, layout, then the caption, message and label ids, as the program
    // passes them to SetTextIds.
    const Use uses[] = {
        {0, 1, 5, 63, 10}, {0, 1, 6, 85, 10}, {1, 0, 6, 116, 61}, {1, 0, 46, 90, 15}, {0, 1, 6, 91, 61}};
    for (const int language : {0, 1}) {
        SetLanguage(language);
        for (const Use& use : uses) {
            SCOPED_TRACE("language " + std::to_string(language) + ", message " + std::to_string(use.message));
            TDialog dialog(nullptr, use.buttonSet, use.layout);
            dialog.SetTextIds(use.caption, use.message, use.label);
            dialog.show();
            ExpectTextsFit(&dialog);
            EXPECT_EQ(dialog.LabelText->verticalScrollBar()->maximum(), 0) << "the whole message shows";
            // Only layout 0 has the field, so its placement is checked just there.
            if (use.layout == 0) {
                EXPECT_GT(dialog.EditInput->x(), dialog.LabelEdit->geometry().right()) << "beside its label";
                EXPECT_GT(dialog.EditInput->y(), dialog.LabelText->geometry().bottom());
                EXPECT_LE(dialog.EditInput->geometry().right(), dialog.width());
            }
            EXPECT_GT(dialog.ButtonPositive->y(), dialog.LabelText->geometry().bottom());
            EXPECT_LE(dialog.ButtonPositive->geometry().bottom(), dialog.height());
        }
    }
}

TEST_F(GenericDialogTest, ALongMessageWrapsAndGrowsTheDialogThenScrolls) {
    const QString sentence =
        QStringLiteral("Alterar o tipo de entrada do canal 1 reinicia a sua escala e o offset. ");
    struct Length {
        int sentences;
        bool scrolls;
    };
    int shortHeight = 0;
    // The three lengths cover each outcome. One sentence fits the design height, 8 sentences grow
    // the window without scrolling, and 80 sentences reach the height limit and scroll.
    for (const Length length : {Length{1, false}, Length{8, false}, Length{80, true}}) {
        SCOPED_TRACE(length.sentences);
        TDialog dialog(nullptr, 1, 1);
        dialog.SetTexts(QString(), sentence.repeated(length.sentences) + QStringLiteral("Continuar?"),
                        QString());
        dialog.show();
        EXPECT_EQ(dialog.LabelText->horizontalScrollBar()->maximum(), 0) << "wrapped, never wider";
        EXPECT_EQ(dialog.LabelText->verticalScrollBar()->maximum() > 0, length.scrolls);
        // The vertical scroll bar is switched to as-needed only when the message overflows, and
        // otherwise stays in its design policy.
        EXPECT_EQ(dialog.LabelText->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded, length.scrolls);
        EXPECT_GT(dialog.ButtonPositive->y(), dialog.LabelText->geometry().bottom());
        // The space under the buttons stays as in the design. With the design buttons at 78 and 25
        // high, the bottom is 102, and 102 + 1 + 122 - 78 - 25 gives 122.
        EXPECT_EQ(dialog.height(), dialog.ButtonPositive->geometry().bottom() + 1 + 122 - 78 - 25);
        EXPECT_LE(dialog.height(), 480)
            << "a very long message scrolls inside a dialog that fits a small screen";
        // The loop order makes the one-sentence case run first, so shortHeight is set before the
        // longer cases compare against it.
        if (length.sentences == 1) {
            shortHeight = dialog.height();
            EXPECT_EQ(shortHeight, 122) << "a message that fits keeps the design";
        } else {
            EXPECT_GT(dialog.height(), shortHeight);
        }
    }
}

// The dialog is run modally, as the pages do, and ended one way.
int runModally(TDialog& dialog, const std::function<void()>& end) {
    // exec blocks until the dialog ends, so the ending step is queued beforehand and runs once the
    // modal loop starts. The dialog as context drops the step if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, end);
    return dialog.exec();
}

TEST_F(GenericDialogTest, OnlyThePositiveButtonEndsWithOk) {
    {
        TDialog dialog(nullptr, 0, 1);
        EXPECT_EQ(runModally(dialog, [&] { QTest::mouseClick(dialog.ButtonPositive, Qt::LeftButton); }),
                  QDialog::Accepted);
    }
    {
        TDialog dialog(nullptr, 0, 1);
        EXPECT_EQ(runModally(dialog, [&] { QTest::mouseClick(dialog.ButtonNegative, Qt::LeftButton); }),
                  QDialog::Rejected);
    }
    {
        TDialog dialog(nullptr, 1, 0);
        // Escape reaches QDialog through the focused field and rejects, the same result as the
        // negative button.
        EXPECT_EQ(runModally(dialog, [&] { QTest::keyClick(dialog.EditInput, Qt::Key_Escape); }),
                  QDialog::Rejected);
    }
}

TEST_F(GenericDialogTest, TheCloseBoxCountsAsCancel) {
    TDialog dialog(nullptr, 0, 1);
    // Closing a modal dialog through its window rejects it, so callers see it like Cancel.
    EXPECT_EQ(runModally(dialog, [&] { dialog.close(); }), QDialog::Rejected);
}

} // namespace
