// TDialog: fixed design positions, as the pages expect the message box, the
// field and the buttons to sit in the same spots in every use.
#include "DDialog.h"

#include "Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

constexpr int ClientWidth = 409;
constexpr int ClientHeight = 122;
constexpr int ButtonTopWithField = 88;
constexpr int ButtonTopMessageOnly = 78;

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
    LabelText->setGeometry(9, 17, 384, 39);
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
    LabelEdit->setGeometry(9, 65, 94, 13);

    EditInput = new QLineEdit(this);
    EditInput->setObjectName(QStringLiteral("EditInput"));
    EditInput->setGeometry(119, 62, 274, 21);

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
}

void TDialog::SetTexts(const QString& caption, const QString& message, const QString& fieldLabel) {
    setWindowTitle(TranslateKnownText(caption));
    LabelText->clear();
    LabelText->appendPlainText(TranslateKnownText(message));
    LabelText->moveCursor(QTextCursor::Start);
    LabelEdit->setText(TranslateKnownText(fieldLabel));
}

void TDialog::SetInputText(const QString& text) {
    EditInput->setText(text);
}

QString TDialog::InputText() const {
    return EditInput->text();
}
