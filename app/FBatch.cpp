#include "FBatch.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFrameBatch::TFrameBatch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrameBatch"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* middle = new QHBoxLayout;
    auto* registers = new QFrame(this);
    registers->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(registers, 1);
    PanelDescription = new QFrame(this);
    PanelDescription->setObjectName(QStringLiteral("PanelDescription"));
    PanelDescription->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(PanelDescription);
    layout->addLayout(middle, 1);

    PanelRelatedRegisters = new QFrame(this);
    PanelRelatedRegisters->setObjectName(QStringLiteral("PanelRelatedRegisters"));
    PanelRelatedRegisters->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(PanelRelatedRegisters);

    auto* groupLog = new QGroupBox(QStringLiteral("Log"), this);
    groupLog->setObjectName(QStringLiteral("GroupLog"));
    auto* groupLayout = new QVBoxLayout(groupLog);
    MemoLog = new QPlainTextEdit(groupLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    groupLayout->addWidget(MemoLog);
    layout->addWidget(groupLog);
    ApplyWindowGeometry(false);
}

void TFrameBatch::LoadBatch(const RegisterIdentificationList& registers, const QList<qint64>& values) {
    batchRegisters = registers;
    batchValues = values;
}

void TFrameBatch::RunBatch() {}
void TFrameBatch::RetranslatePage() {}

void TFrameBatch::AppendLog(const QString& text) {
    MemoLog->appendPlainText(text);
}

void TFrameBatch::ApplyWindowGeometry(bool maximised) {
    PanelRelatedRegisters->setFixedHeight(maximised ? 200 : 100);
    PanelDescription->setFixedWidth(maximised ? 600 : 200);
}
