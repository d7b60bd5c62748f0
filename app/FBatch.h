// The batch page: the writable parameters of a saved configuration, which
// the user may still edit, and the batch that writes them to one instrument
// after another, giving each a new Modbus address. What the batch does is in
// the core (BatchConfiguration.h); the page shows the file's values, reads
// the edited cells and asks the questions of the batch in TDialogs.
#pragma once

#include "BatchConfiguration.h"
#include "RegisterIdentifications.h"

#include <QFrame>
#include <QList>

class QGroupBox;
class QPlainTextEdit;
class QTextEdit;
class TValueGrid;

class TFrameBatch : public QFrame {
    Q_OBJECT
public:
    explicit TFrameBatch(QWidget* parent);

    // The file's values become current values; the grids show the writable
    // registers of the file and the registers they depend on. Nothing is
    // read from the instrument.
    void LoadBatch(const RegisterIdentificationList& registers, const QList<qint64>& values);
    // The batch loop of the Write button.
    void RunBatch();
    void RetranslatePage();
    void AppendLog(const QString& text);
    // Sizes of the panels in a restored and in a maximised window.
    void ApplyWindowGeometry(bool maximised);

    // The raw values of the edited cells of EditorScreen, one per register
    // of ShownBatchRegisters.
    QList<qint64> BatchEditedValues() const;
    // Checks and writes the edited values to the connected instrument.
    bool WriteBatchDevice();
    void ShowRegisterDetails(const QString& uniqueIdentifier);

    // The writable registers of the file, in the row order of EditorScreen
    // (row n shows entry n - 1).
    RegisterIdentificationList ShownBatchRegisters;
    // The shown text of the access-password register's value from the file.
    QString BatchAccessPassword;
    // How each instrument of the last batch ended.
    QList<BatchInstrumentReport> LastBatchReports;

    QGroupBox* GroupScreenRegisters = nullptr;
    TValueGrid* EditorScreen = nullptr;
    QFrame* PanelRelatedRegisters = nullptr;
    QGroupBox* GroupRelatedRegisters = nullptr;
    TValueGrid* EditorRelated = nullptr;
    QFrame* PanelDescription = nullptr;
    QGroupBox* GroupDescription = nullptr;
    QTextEdit* EditDescription = nullptr;
    QGroupBox* GroupLog = nullptr;
    QPlainTextEdit* MemoLog = nullptr;

private:
    void BuildLayout();
    BatchState State() const;
    QStringList ScreenCellTexts() const;
    void EditorSelectCell(TValueGrid* grid, int row, int column);
};
