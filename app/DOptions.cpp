// TFormOptions: the radio groups are group boxes of radio buttons whose
// button-group ids are the item indexes, so a stored policy maps straight to
// a button and "no item" stays representable as -1.
#include "DOptions.h"

#include "Settings.h"
#include "Translation.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ClientWidth = 281;
constexpr int ClientHeight = 355;
constexpr int Margin = 8;
constexpr int GroupGap = 6;
constexpr int GroupWidth = 265;

QButtonGroup* addRadioItems(QGroupBox* group, const QStringList& items) {
    auto* buttons = new QButtonGroup(group);
    auto* column = new QVBoxLayout(group);
    // Narrow margins: the longest item nearly fills the group's width.
    column->setContentsMargins(6, 2, 2, 2);
    for (qsizetype index = 0; index < items.size(); ++index) {
        auto* item = new QRadioButton(items[index], group);
        buttons->addButton(item, static_cast<int>(index));
        column->addWidget(item);
    }
    return buttons;
}

// Checks the item of that index; an index without an item leaves the group
// with no item checked.
void selectRadioItem(QButtonGroup* buttons, int index) {
    if (QAbstractButton* item = buttons->button(index)) {
        item->setChecked(true);
        return;
    }
    // An exclusive group never unchecks its last checked button by itself.
    buttons->setExclusive(false);
    for (QAbstractButton* item : buttons->buttons())
        item->setChecked(false);
    buttons->setExclusive(true);
}

void setRadioTexts(QButtonGroup* buttons, std::initializer_list<StringsList::String> identifiers) {
    int index = 0;
    for (StringsList::String identifier : identifiers) {
        if (QAbstractButton* item = buttons->button(index++))
            item->setText(GetText(identifier));
    }
}

} // namespace

TFormOptions::TFormOptions(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);
    // Where Tahoma is missing, the application's font substitution applies.
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);
    setWindowTitle(QStringLiteral("Opções"));

    GroupConfiguration = new QGroupBox(QStringLiteral("Configuração"), this);
    GroupConfiguration->setObjectName(QStringLiteral("GroupConfiguration"));
    GroupConfiguration->setGeometry(8, 8, 265, 97);
    GroupConfigurationItems =
        addRadioItems(GroupConfiguration, {QStringLiteral("Salvar alterações ao terminar a configuração"),
                                           QStringLiteral("Cancelar alterações ao sair de uma tela"),
                                           QStringLiteral("Perguntar se deseja gravar ou cancelar")});

    GroupFiles = new QGroupBox(QStringLiteral("Arquivos"), this);
    GroupFiles->setObjectName(QStringLiteral("GroupFiles"));
    GroupFiles->setGeometry(8, 111, 265, 82);
    GroupFilesItems =
        addRadioItems(GroupFiles, {QStringLiteral("Salvar alterações ao terminar a configuração"),
                                   QStringLiteral("Perguntar de deseja salvar as alterações")});

    GroupInterface = new QGroupBox(QStringLiteral("Interface"), this);
    GroupInterface->setObjectName(QStringLiteral("GroupInterface"));
    GroupInterface->setGeometry(8, 199, 265, 58);
    LabelLanguage = new QLabel(QStringLiteral("Idioma:"), GroupInterface);
    LabelLanguage->setObjectName(QStringLiteral("LabelLanguage"));
    ComboLanguage = new QComboBox(GroupInterface);
    ComboLanguage->setObjectName(QStringLiteral("ComboLanguage"));
    // The index is the language identifier; the names are never translated.
    ComboLanguage->addItems({QStringLiteral("Português"), QStringLiteral("English")});
    auto* languageRow = new QFormLayout(GroupInterface);
    languageRow->addRow(LabelLanguage, ComboLanguage);

    GroupBox1 = new QGroupBox(QStringLiteral("Proteção"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 263, 265, 53);
    LabelPassword = new QLabel(QStringLiteral("Senha do equipamento:"), GroupBox1);
    LabelPassword->setObjectName(QStringLiteral("LabelPassword"));
    EditPassword = new QLineEdit(GroupBox1);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    EditPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditPassword));
    auto* passwordRow = new QFormLayout(GroupBox1);
    passwordRow->addRow(LabelPassword, EditPassword);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setGeometry(46, 322, 83, 25);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormOptions::ButtonOkClick);

    ButtonCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(158, 322, 83, 25);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormOptions::ButtonCancelClick);
}

void TFormOptions::FormShow() {
    selectRadioItem(GroupConfigurationItems, GetAutoWrite());
    selectRadioItem(GroupFilesItems, GetAutoSave());
    const int language = GetLanguage();
    ComboLanguage->setCurrentIndex(language >= 0 && language < ComboLanguage->count() ? language : -1);
    EditPassword->setText(GetDevicePassword());
    ShownLanguage = ComboLanguage->currentIndex();
    ApplyTexts();
}

void TFormOptions::FitToTexts() {
    // The design's places, as long as the texts fit them: a group grows to
    // the height its rows need (the password field keeps its natural
    // height) and all of them to the widest caption; what follows moves.
    struct Place {
        QGroupBox* group;
        int designHeight;
    };
    const Place places[] = {
        {GroupConfiguration, 97}, {GroupFiles, 82}, {GroupInterface, 58}, {GroupBox1, 53}};
    int width = GroupWidth;
    for (const Place& place : places) {
        place.group->layout()->activate();
        width = std::max(width, place.group->minimumSizeHint().width());
    }
    int top = Margin;
    for (const Place& place : places) {
        const int height = std::max(place.designHeight, place.group->minimumSizeHint().height());
        place.group->setGeometry(Margin, top, width, height);
        top += height + GroupGap;
    }
    const int widened = (width - GroupWidth) / 2;
    ButtonOk->move(46 + widened, top);
    ButtonCancel->move(158 + widened, top);
    setFixedSize(width + 2 * Margin, top + ButtonOk->height() + Margin);
}

void TFormOptions::ApplyTexts() {
    setWindowTitle(GetText(3));
    GroupConfiguration->setTitle(GetText(51));
    setRadioTexts(GroupConfigurationItems, {52, 53, 54});
    GroupFiles->setTitle(GetText(7));
    setRadioTexts(GroupFilesItems, {55, 56});
    GroupInterface->setTitle(GetText(57));
    LabelLanguage->setText(GetText(58));
    GroupBox1->setTitle(GetText(60));
    LabelPassword->setText(GetText(61));
    ButtonOk->setText(GetText(36));
    ButtonCancel->setText(GetText(37));
    FitToTexts();
}

void TFormOptions::ButtonOkClick() {
    SetAutoWrite(GroupConfigurationItems->checkedId());
    SetAutoSave(GroupFilesItems->checkedId());
    // A stored language that the list does not offer (2 to 4) shows no item;
    // it is kept, as -1 would leave every text of the program empty.
    const int language = ComboLanguage->currentIndex();
    if (language >= 0)
        SetLanguage(language);
    SetDevicePassword(EditPassword->text());
    if (language != ShownLanguage)
        SetLanguageChanged(true);
    accept();
}

void TFormOptions::ButtonCancelClick() {
    reject();
}

void TFormOptions::showEvent(QShowEvent* event) {
    // The window system repeats the show (spontaneously) when the window
    // appears; the settings are loaded once per show.
    if (!event->spontaneous()) {
        FormShow();
        // The new captions take their room before the first paint.
        for (QLayout* layout : findChildren<QLayout*>())
            layout->activate();
    }
    QDialog::showEvent(event);
}
