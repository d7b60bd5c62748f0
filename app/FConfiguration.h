// The configuration page: the categories and screens of the recognised
// instrument, the parameters of the chosen screen and those they depend on
// in name/value grids, the description of a parameter, the monitoring list
// and the log of communication. What the page reads, shows, writes and when
// its timers act is decided by the page model (pagemodel/); the frame turns
// that into widgets and the user's actions into model calls.
#pragma once

#include "InterfaceModel.h"
#include "PageGrids.h"
#include "RegisterIdentifications.h"
#include "ScreenWriting.h"

#include <QFrame>
#include <QHash>

#include <exception>
#include <optional>

class QGroupBox;
class QPlainTextEdit;
class QTextEdit;
class QTimer;
class QTreeWidgetItem;
class TCategoryPanelGroup;
class TValueGrid;

class TFrameConfiguration : public QFrame {
    Q_OBJECT
public:
    explicit TFrameConfiguration(QWidget* parent);
    ~TFrameConfiguration() override;

    // Category panels and screen trees of the interface description; the
    // first screen is chosen (and shown when it is not already current).
    void BuildCategories(const InterfaceStructure& interface);
    // Reads what the screen needs and fills both grids.
    void ShowScreen(const Ptr<InterfaceScreen>& screen);
    // Captions in the current language and the current screen shown anew.
    void RetranslatePage();
    void ReadUnknownValues(const RegisterIdentificationList& registers);
    // Fills one of the page's grids with rows for the registers.
    void FillEditor(TValueGrid* grid, const RegisterIdentificationList& registers);
    bool ReportCommunicationResult(int kind);
    void ReportMessage(const QString& text);
    // The screen heading, and the description of one parameter, in the
    // rich text box.
    void ShowScreenTitle();
    void ShowRegisterDetails(const QString& uniqueIdentifier);

    // Writing (the Write and Validate buttons, leaving a screen or the page).
    void WriteAll();
    bool WriteScreen();
    void ApplyScreen();
    void LeaveScreen();
    void SaveOnLeave();
    bool CheckDevicePassword();
    // The steps of writing, on the screen grid's edits.
    qint64 EditedValue(const QString& uniqueIdentifier) const;
    RegisterIdentificationList ChangedRegisters(const RegisterIdentificationList& registers,
                                                ConfigurationPage::ValueReference reference) const;
    RegisterIdentificationList PendingWrites(ConfigurationPage::ValueReference reference) const;
    bool ValidateValues(const RegisterIdentificationList& registers, const QList<qint64>& values) const;

    // The page's timers.
    void MonitoringTick();
    void RefreshTick();
    void DecimalPointTick();

    // The page state (shared with the page model).
    static Ptr<InterfaceScreen> CurrentScreen();
    static RegisterIdentificationList ShownRegisters();
    static QString ReadAccessPassword();
    static bool DecimalPointArmed();

    void AppendLog(const QString& text);
    // Sizes of the panels in a restored and in a maximised window.
    void ApplyWindowGeometry(bool maximised);

    QGroupBox* GroupCategories = nullptr;
    TCategoryPanelGroup* PanelCategories = nullptr;
    QGroupBox* GroupScreenRegisters = nullptr;
    TValueGrid* EditorScreen = nullptr;
    QFrame* PanelRelatedRegisters = nullptr;
    QGroupBox* GroupRelatedRegisters = nullptr;
    TValueGrid* EditorRelated = nullptr;
    QFrame* PanelDescription = nullptr;
    QGroupBox* GroupDescription = nullptr;
    QTextEdit* EditDescription = nullptr;
    QFrame* PanelMonitoring = nullptr;
    QGroupBox* GroupMonitoring = nullptr;
    TValueGrid* ListMonitoring = nullptr;
    QFrame* PanelLog = nullptr;
    QGroupBox* GroupLog = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QTimer* TimerMonitoring = nullptr;
    QTimer* TimerRefresh = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    // A page taken out of the window stops its timers: it only waits to be
    // deleted.
    void hideEvent(QHideEvent* event) override;

private:
    void BuildLayout();
    void PlugPageModel();
    bool OwnsPageModel() const;
    TValueGrid* GridOf(PageGrid grid) const;
    void ShowGrid(PageGrid grid);
    // A tree node was chosen: leaving the current screen first when asked.
    void ScreenChosen(QTreeWidgetItem* node, bool leaveFirst);
    void EditorScreenEdited(int row, const QString& text);
    void EditorScreenValidated(int row);
    void EditorSelectCell(TValueGrid* grid, int row, int column);
    bool AskQuestion(int caption, int message);
    std::optional<QString> AskPassword();
    // The configuration file writer plugs in here; until it is part of the
    // program, leaving the page asks (AUTOSAVE 1) but writes no file.
    void SaveConfigurationFile(const RegisterIdentificationList& registers);
    void ShowFailure(const std::exception& failure);
    QString SpecialFontName() const;

    QHash<QTreeWidgetItem*, Ptr<InterfaceScreen>> screenOfNode;
};
