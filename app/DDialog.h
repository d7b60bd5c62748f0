// TDialog: the program's one general-purpose modal dialog, a message with
// two buttons and, in one layout, a labelled input field. The pages use it
// for questions, confirmations, the password prompt and the address prompt.
// Callers test the result for Cancel only; any other end counts as yes.
#pragma once

#include "StringsList.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDialog : public QDialog {
    Q_OBJECT
public:
    // Button sets: 0 the texts 21 / 19, 1 the texts 36 / 37, others none.
    // Layouts: 0 with the input field, 1 message only, others as designed.
    TDialog(QWidget* owner, int buttonSet, int layout);

    void SetTextIds(StringsList::String caption, StringsList::String message, StringsList::String fieldLabel);
    void SetTexts(const QString& caption, const QString& message, const QString& fieldLabel);
    void SetInputText(const QString& text);
    QString InputText() const;

    QPlainTextEdit* LabelText = nullptr;
    QLabel* LabelEdit = nullptr;
    QLineEdit* EditInput = nullptr;
    QPushButton* ButtonPositive = nullptr;
    QPushButton* ButtonNegative = nullptr;

private:
    // Makes room for the texts just set: the whole message (scrolling when
    // it is very long) and the field label at their natural sizes.
    void FitTexts();

    bool fieldShown = true;
    int buttonTop = 88;
};
