// The batch page: one saved configuration written to a series of instruments.
#pragma once

#include "RegisterIdentifications.h"

#include <QFrame>
#include <QList>

class QPlainTextEdit;

class TFrameBatch : public QFrame {
    Q_OBJECT
public:
    explicit TFrameBatch(QWidget* parent);

    void LoadBatch(const RegisterIdentificationList& registers, const QList<qint64>& values);
    void RunBatch();
    void RetranslatePage();
    void AppendLog(const QString& text);

    QFrame* PanelRelatedRegisters = nullptr;
    QFrame* PanelDescription = nullptr;
    QPlainTextEdit* MemoLog = nullptr;

    void ApplyWindowGeometry(bool maximised);

private:
    RegisterIdentificationList batchRegisters;
    QList<qint64> batchValues;
};
