// TDialogAbout: the version is fixed at creation; the device list and the
// captions are filled when the dialog is shown, in the current language.
#include "DAbout.h"

#include "Catalogue.h"
#include "ProgramVersion.h"
#include "Translation.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 329;
constexpr int ClientHeight = 321;

} // namespace

TDialogAbout::TDialogAbout(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);
    // Where Tahoma is missing, the application's font substitution applies.
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);

    // The program's name is never translated.
    LabelName = new QLabel(QStringLiteral("Vantrel"), this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    QFont nameFont = LabelName->font();
    nameFont.setPixelSize(24);
    nameFont.setBold(true);
    LabelName->setFont(nameFont);

    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersionNumber = new QLabel(ProgramVersionText(), this);
    LabelVersionNumber->setObjectName(QStringLiteral("LabelVersionNumber"));
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(LabelVersion);
    versionRow->addWidget(LabelVersionNumber);
    versionRow->addStretch();

    GroupDevices = new QGroupBox(this);
    GroupDevices->setObjectName(QStringLiteral("GroupDevices"));
    MemoDevices = new QPlainTextEdit(GroupDevices);
    MemoDevices->setObjectName(QStringLiteral("MemoDevices"));
    MemoDevices->setReadOnly(true);
    MemoDevices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDevices->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* deviceColumn = new QVBoxLayout(GroupDevices);
    deviceColumn->addWidget(MemoDevices);

    // The update controls are kept but not offered.
    auto_check_updates = new QCheckBox(this);
    auto_check_updates->setObjectName(QStringLiteral("auto_check_updates"));
    auto_check_updates->setVisible(false);
    button_search_updates = new QPushButton(this);
    button_search_updates->setObjectName(QStringLiteral("button_search_updates"));
    button_search_updates->setVisible(false);

    // Also the cancel button: Escape and the close box end the dialog too.
    ButtonOk = new QPushButton(this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(ButtonOk);
    buttonRow->addStretch();

    auto* column = new QVBoxLayout(this);
    column->addWidget(LabelName);
    column->addLayout(versionRow);
    column->addWidget(GroupDevices, 1);
    column->addLayout(buttonRow);
}

void TDialogAbout::FormShow() {
    MemoDevices->clear();
    for (const Device* device : listDevices()) {
        // Joined, not formatted: a name may itself hold "%1".
        MemoDevices->appendPlainText(
            TranslateKnownText(device->About.ComercialName) + QStringLiteral(" - f") +
            QString::number(device->Identification.FirmwareVersion) + QStringLiteral(" - v") +
            QString::number(device->Identification.Version));
    }
    setWindowTitle(GetText(8));
    LabelVersion->setText(GetText(41));
    GroupDevices->setTitle(GetText(59));
    ButtonOk->setText(GetText(36));
    auto_check_updates->setText(GetText(1212));
    button_search_updates->setText(GetText(1213));
}

void TDialogAbout::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        FormShow();
        // The new captions take their room before the first paint.
        for (QLayout* layout : findChildren<QLayout*>())
            layout->activate();
    }
    QDialog::showEvent(event);
}
