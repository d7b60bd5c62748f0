// TDialog: the design positions, as the pages expect the message box, the
// field and the buttons to sit in the same spots in every use. Only what
// does not fit moves: a longer message makes the dialog taller (and scrolls
// beyond a limit), a longer field label pushes the field to the right.
#include "DDialog.h"

#include "Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ClientWidth = 409;
constexpr int ClientHeight = 122;
constexpr int ButtonTopWithField = 88;
constexpr int ButtonTopMessageOnly = 78;
constexpr QRect MessageDesign(9, 17, 384, 39);
constexpr QRect LabelDesign(9, 65, 94, 13);
constexpr QRect FieldDesign(119, 62, 274, 21);
// A message taller than this scrolls: the dialog stays well inside a
// small screen.
constexpr int MessageHeightLimit = 320;
constexpr int LabelToFieldGap = 8;

// The height the message box needs to show all of its text at its width,
// with the lines broken as the box breaks them.
int neededMessageHeight(const QPlainTextEdit* box) {
    const qreal margin = box->document()->documentMargin();
    const qreal lineWidth = box->width() - 2 * box->frameWidth() - 2 * margin;
    QTextOption option = box->document()->defaultTextOption();
    option.setWrapMode(box->wordWrapMode());
    // The box counts a line as shown only when it ends a margin and a pixel
    // above the box's bottom, below the document's own two margins.
    qreal height = 3 * margin + 1;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), box->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            height += line.height();
        }
        layout.endLayout();
    }
    return static_cast<int>(std::ceil(height));
}

} // namespace

TDialog::TDialog(QWidget* owner, int buttonSet, int layout) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);
    // Where Tahoma is missing, the application's font substitution applies.
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);

    LabelText = new QPlainTextEdit(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setGeometry(MessageDesign);
    LabelText->setReadOnly(true);
    LabelText->setFrameShape(QFrame::NoFrame);
    LabelText->setFocusPolicy(Qt::NoFocus);
    LabelText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LabelText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A borderless box on the dialog's own background reads as a label.
    QPalette messagePalette = LabelText->palette();
    messagePalette.setColor(QPalette::Base, messagePalette.color(QPalette::Window));
    LabelText->setPalette(messagePalette);

    LabelEdit = new QLabel(this);
    LabelEdit->setObjectName(QStringLiteral("LabelEdit"));
    LabelEdit->setGeometry(LabelDesign);

    EditInput = new QLineEdit(this);
    EditInput->setObjectName(QStringLiteral("EditInput"));
    EditInput->setGeometry(FieldDesign);

    ButtonPositive = new QPushButton(this);
    ButtonPositive->setObjectName(QStringLiteral("ButtonPositive"));
    ButtonPositive->setGeometry(76, ButtonTopWithField, 105, 25);
    connect(ButtonPositive, &QPushButton::clicked, this, &QDialog::accept);

    // The cancel button: Escape and the close box end the dialog the same
    // way (QDialog rejects on both).
    ButtonNegative = new QPushButton(this);
    ButtonNegative->setObjectName(QStringLiteral("ButtonNegative"));
    ButtonNegative->setGeometry(228, ButtonTopWithField, 105, 25);
    connect(ButtonNegative, &QPushButton::clicked, this, &QDialog::reject);

    fieldShown = layout != 1;
    buttonTop = layout == 1 ? ButtonTopMessageOnly : ButtonTopWithField;
    if (layout == 0) {
        LabelText->resize(LabelText->width(), 39);
        LabelEdit->setVisible(true);
        EditInput->setVisible(true);
        ButtonPositive->move(ButtonPositive->x(), ButtonTopWithField);
        ButtonNegative->move(ButtonNegative->x(), ButtonTopWithField);
    } else if (layout == 1) {
        LabelEdit->setVisible(false);
        EditInput->setVisible(false);
        ButtonPositive->move(ButtonPositive->x(), ButtonTopMessageOnly);
        ButtonNegative->move(ButtonNegative->x(), ButtonTopMessageOnly);
    }

    if (buttonSet == 0) {
        ButtonPositive->setText(GetText(21));
        ButtonNegative->setText(GetText(19));
    } else if (buttonSet == 1) {
        ButtonPositive->setText(GetText(36));
        ButtonNegative->setText(GetText(37));
    }
}

void TDialog::SetTextIds(StringsList::String caption, StringsList::String message,
                         StringsList::String fieldLabel) {
    setWindowTitle(GetText(caption));
    LabelText->clear();
    LabelText->appendPlainText(GetText(message));
    LabelText->moveCursor(QTextCursor::Start);
    LabelEdit->setText(GetText(fieldLabel));
    FitTexts();
}

void TDialog::SetTexts(const QString& caption, const QString& message, const QString& fieldLabel) {
    setWindowTitle(TranslateKnownText(caption));
    LabelText->clear();
    LabelText->appendPlainText(TranslateKnownText(message));
    LabelText->moveCursor(QTextCursor::Start);
    LabelEdit->setText(TranslateKnownText(fieldLabel));
    FitTexts();
}

void TDialog::FitTexts() {
    // The message: all of it, up to the limit; beyond it, a scroll bar.
    const int needed = neededMessageHeight(LabelText);
    const int messageHeight = std::clamp(needed, MessageDesign.height(), MessageHeightLimit);
    LabelText->setVerticalScrollBarPolicy(needed > MessageHeightLimit ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    LabelText->resize(MessageDesign.width(), messageHeight);
    const int grown = messageHeight - MessageDesign.height();

    // The field row: the label at its natural size, the field after it at
    // its natural height, both centred on the row.
    const QSize labelSize = LabelEdit->sizeHint();
    const int labelWidth = std::max(LabelDesign.width(), labelSize.width());
    const int fieldLeft = std::max(FieldDesign.left(), LabelDesign.left() + labelWidth + LabelToFieldGap);
    const int fieldHeight = std::max(FieldDesign.height(), EditInput->sizeHint().height());
    const int fieldTop = FieldDesign.top() + grown;
    EditInput->setGeometry(fieldLeft, fieldTop, FieldDesign.right() + 1 - fieldLeft, fieldHeight);
    const int labelHeight = std::max(LabelDesign.height(), labelSize.height());
    LabelEdit->setGeometry(LabelDesign.left(), fieldTop + (fieldHeight - labelHeight) / 2, labelWidth,
                           labelHeight);

    const int fieldGrown = fieldShown ? fieldHeight - FieldDesign.height() : 0;
    const int top = buttonTop + grown + fieldGrown;
    ButtonPositive->move(ButtonPositive->x(), top);
    ButtonNegative->move(ButtonNegative->x(), top);
    setFixedSize(ClientWidth, ClientHeight + grown + fieldGrown);
}

void TDialog::SetInputText(const QString& text) {
    EditInput->setText(text);
}

QString TDialog::InputText() const {
    return EditInput->text();
}
