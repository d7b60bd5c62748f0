// The configuration page: categories and screens of the recognised device,
// their registers in grids, monitoring and the log of communication.
#pragma once

#include "InterfaceModel.h"

#include <QFrame>

class QPlainTextEdit;
class QTimer;

class TFrameConfiguration : public QFrame {
    Q_OBJECT
public:
    explicit TFrameConfiguration(QWidget* parent);

    // Fills the category and screen trees from the interface description.
    void BuildCategories(const InterfaceStructure& interface);
    // Settles pending writes and the pending save when the page is left.
    void LeaveScreen();
    void SaveOnLeave();
    void WriteAll();
    void ApplyScreen();
    void RetranslatePage();
    void AppendLog(const QString& text);

    QFrame* PanelRelatedRegisters = nullptr;
    QFrame* PanelDescription = nullptr;
    QFrame* PanelMonitoring = nullptr;
    QFrame* PanelLog = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QTimer* TimerMonitoring = nullptr;

    // Sizes of the panels in a restored and in a maximised window.
    void ApplyWindowGeometry(bool maximised);
};
