#include "FConfiguration.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

TFrameConfiguration::TFrameConfiguration(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrameConfiguration"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* middle = new QHBoxLayout;
    auto* screens = new QFrame(this);
    screens->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(screens, 1);
    PanelDescription = new QFrame(this);
    PanelDescription->setObjectName(QStringLiteral("PanelDescription"));
    PanelDescription->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(PanelDescription);
    layout->addLayout(middle, 1);

    PanelRelatedRegisters = new QFrame(this);
    PanelRelatedRegisters->setObjectName(QStringLiteral("PanelRelatedRegisters"));
    PanelRelatedRegisters->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(PanelRelatedRegisters);
    PanelMonitoring = new QFrame(this);
    PanelMonitoring->setObjectName(QStringLiteral("PanelMonitoring"));
    PanelMonitoring->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(PanelMonitoring);

    PanelLog = new QFrame(this);
    PanelLog->setObjectName(QStringLiteral("PanelLog"));
    auto* logLayout = new QVBoxLayout(PanelLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    auto* groupLog = new QGroupBox(QStringLiteral("Log"), PanelLog);
    groupLog->setObjectName(QStringLiteral("GroupLog"));
    auto* groupLayout = new QVBoxLayout(groupLog);
    MemoLog = new QPlainTextEdit(groupLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    groupLayout->addWidget(MemoLog);
    logLayout->addWidget(groupLog);
    layout->addWidget(PanelLog);

    TimerMonitoring = new QTimer(this);
    TimerMonitoring->setObjectName(QStringLiteral("TimerMonitoring"));
    ApplyWindowGeometry(false);
}

void TFrameConfiguration::BuildCategories(const InterfaceStructure&) {}
void TFrameConfiguration::LeaveScreen() {}
void TFrameConfiguration::SaveOnLeave() {}
void TFrameConfiguration::WriteAll() {}
void TFrameConfiguration::ApplyScreen() {}
void TFrameConfiguration::RetranslatePage() {}

void TFrameConfiguration::AppendLog(const QString& text) {
    MemoLog->appendPlainText(text);
}

void TFrameConfiguration::ApplyWindowGeometry(bool maximised) {
    PanelRelatedRegisters->setFixedHeight(maximised ? 200 : 100);
    PanelDescription->setFixedWidth(maximised ? 400 : 200);
    PanelMonitoring->setFixedHeight(maximised ? 200 : 100);
    PanelLog->setFixedHeight(maximised ? 200 : 104);
}
