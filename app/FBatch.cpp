/*
 * Builds the batch page and connects it to the core batch logic. LoadBatch runs the core loader on
 * a saved configuration, keeps the shown registers and the access password it returns, and fills
 * both grids. State() bundles those two fields, and the edit, write and batch calls all use it, so
 * they only make sense after LoadBatch. RunBatch gives the core hooks that ask the batch's
 * questions in TDialogs, read the edited screen cells and switch the busy cursor.
 */
#include "FBatch.h"

#include "AppPrompts.h"
#include "DDialog.h"
#include "MemoText.h"
#include "PSplitter.h"
#include "PValueGrid.h"
#include "PageParts.h"
#include "RegisterDetails.h"
#include "Settings.h"
#include "SpecialFont.h"
#include "Translation.h"
#include "WriteRules.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace {

// The log's height; the splitter above it moves it.
constexpr int LogHeight = 140;

// A row is marked as having a pick list exactly when its PickList is not empty.
GridRows gridRows(const QList<BatchGridRow>& rows) {
    GridRows grid;
    for (const BatchGridRow& row : rows)
        grid.append(
            {row.UniqueIdentifier, row.Name, row.Value, row.ReadOnly, !row.PickList.isEmpty(), row.PickList});
    return grid;
}

// The batch's questions show the normal cursor even while the batch shows
// the busy one.
int runPrompt(QDialog& dialog) {
    // Override cursors stack: this pushes the arrow over any busy cursor, and the restore pops it,
    // so the busy cursor comes back once the question is answered.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = RunModalDialog(dialog);
    QApplication::restoreOverrideCursor();
    return result;
}

// The busy cursor for the length of a scope, also when it ends with an
// exception.
class BusyCursor {
public:
    explicit BusyCursor(bool busy) { set(busy); }
    ~BusyCursor() { set(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void set(bool busy) {
        // Setting the state it already has does nothing, so each push is matched by exactly one
        // pop, and the destructor pops only when the cursor is still shown.
        if (busy == shown)
            return;
        shown = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        // Runs pending events so the cursor change appears before the work that follows blocks the
        // event loop.
        QCoreApplication::processEvents();
    }

private:
    bool shown = false;
};

QString specialFontName() {
    return CurrentDeviceRef().Identification.SpecialFontName;
}

} // namespace

TFrameBatch::TFrameBatch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrameBatch"));
    BuildLayout();
    // Both grids take the same font for the names, built from the current device's special font
    // name at size 12.
    const std::optional<QFont> mnemonicFont = SpecialFont(specialFontName(), 12);
    EditorScreen->SetNameFont(mnemonicFont);
    EditorRelated->SetNameFont(mnemonicFont);
    // Starts with the panel sizes of a restored window.
    ApplyWindowGeometry(false);
}

void TFrameBatch::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    // Top: screen parameters (with the related ones below them) | description.
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(0);
    GroupScreenRegisters =
        NewGroup(QStringLiteral("GroupScreenRegisters"), QStringLiteral("Parâmetros da tela"), this);
    EditorScreen = NewGrid(QStringLiteral("EditorScreen"), GroupScreenRegisters);
    middle->addWidget(GroupScreenRegisters, 1);
    GroupRelatedRegisters =
        NewGroup(QStringLiteral("GroupRelatedRegisters"), QStringLiteral("Parâmetros dependentes"), this);
    EditorRelated = NewGrid(QStringLiteral("EditorRelated"), GroupRelatedRegisters);
    PanelRelatedRegisters = NewPanel(QStringLiteral("PanelRelatedRegisters"), GroupRelatedRegisters, this);
    auto* relatedSplitter =
        new TPanelSplitter(Qt::Horizontal, PanelRelatedRegisters, TPanelSplitter::Side::After, this);
    middle->addWidget(relatedSplitter);
    middle->addWidget(PanelRelatedRegisters);
    // The batch page keeps the related parameters out of sight.
    relatedSplitter->hide();
    PanelRelatedRegisters->hide();
    top->addLayout(middle, 1);

    GroupDescription = NewGroup(QStringLiteral("GroupDescription"), QStringLiteral("Sobre"), this);
    EditDescription = NewDescriptionEdit(GroupDescription);
    PanelDescription = NewPanel(QStringLiteral("PanelDescription"), GroupDescription, this);
    top->addWidget(new TPanelSplitter(Qt::Vertical, PanelDescription, TPanelSplitter::Side::After, this));
    top->addWidget(PanelDescription);
    layout->addLayout(top, 1);

    GroupLog = NewGroup(QStringLiteral("GroupLog"), QStringLiteral("Log"), this);
    MemoLog = new QPlainTextEdit(GroupLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    GroupLog->layout()->addWidget(MemoLog);
    GroupLog->setFixedHeight(LogHeight);
    layout->addWidget(new TPanelSplitter(Qt::Horizontal, GroupLog, TPanelSplitter::Side::After, this));
    layout->addWidget(GroupLog);

    connect(EditorScreen, &TValueGrid::CellSelected, this,
            [this](int row, int column) { EditorSelectCell(EditorScreen, row, column); });
    connect(EditorRelated, &TValueGrid::CellSelected, this,
            [this](int row, int column) { EditorSelectCell(EditorRelated, row, column); });
}

void TFrameBatch::LoadBatch(const RegisterIdentificationList& registers, const QList<qint64>& values) {
    BusyCursor busy(true);
    try {
        const BatchLoad load = LoadBatchConfiguration(registers, values);
        // Assigned only when LoadBatchConfiguration returns, so a failing load leaves the previous
        // state in place.
        ShownBatchRegisters = load.State.ShownBatchRegisters;
        BatchAccessPassword = load.State.BatchAccessPassword;
        EditorScreen->SetRows(gridRows(load.ScreenRows));
        EditorRelated->SetRows(gridRows(load.RelatedRows));
    } catch (const std::exception& failure) {
        // An expression of the description failed on the file's values.
        busy.set(false);
        ShowMessageBox(window(), QString::fromUtf8(failure.what()));
    }
}

BatchState TFrameBatch::State() const {
    return {ShownBatchRegisters, BatchAccessPassword};
}

QStringList TFrameBatch::ScreenCellTexts() const {
    QStringList texts;
    // Row 0 holds the titles, so entry p is read from row p + 1; three registers give rows 1, 2
    // and 3.
    for (qsizetype p = 0; p < ShownBatchRegisters.size(); ++p)
        texts.append(EditorScreen->Value(static_cast<int>(p) + 1));
    return texts;
}

QList<qint64> TFrameBatch::BatchEditedValues() const {
    // The leading :: calls the core's free function of the same name, not this member, which would
    // recurse.
    return ::BatchEditedValues(State(), ScreenCellTexts());
}

bool TFrameBatch::WriteBatchDevice() {
    return ::WriteBatchDevice(State(), BatchEditedValues()).written;
}

void TFrameBatch::RunBatch() {
    // Starts without the busy cursor; the core turns it on and off through setBusyCursor, and the
    // destructor removes it if the batch left it on. The hook captures busy by reference, which is
    // valid because ::RunBatch returns before this scope ends.
    BusyCursor busy(false);
    BatchHooks hooks;
    hooks.askAddress = [this](const QString& suggestion) -> std::optional<QString> {
        TDialog dialog(window(), 1, 0);
        dialog.SetTextIds(46, 90, 15);
        dialog.SetInputText(suggestion);
        // A cancelled question returns no value instead of an empty text.
        if (runPrompt(dialog) == QDialog::Rejected)
            return std::nullopt;
        return dialog.InputText();
    };
    hooks.askPassword = [this]() -> std::optional<QString> {
        TDialog dialog(window(), 1, 0);
        dialog.SetTextIds(6, 116, 61);
        if (runPrompt(dialog) == QDialog::Rejected)
            return std::nullopt;
        return dialog.InputText();
    };
    hooks.askNextInstrument = [this] {
        TDialog dialog(window(), 0, 1);
        dialog.SetTextIds(6, 91, 61);
        // Any answer other than Rejected counts as going on to the next instrument.
        return runPrompt(dialog) != QDialog::Rejected;
    };
    hooks.cellTexts = [this] { return ScreenCellTexts(); };
    hooks.setBusyCursor = [&busy](bool on) { busy.set(on); };
    LastBatchReports = ::RunBatch(State(), hooks);
}

void TFrameBatch::EditorSelectCell(TValueGrid* grid, int row, int column) {
    // Ignores the title row and rows without a key, which show no register.
    if (row < 1 || grid->Key(row).isEmpty())
        return;
    if (column == 0) {
        // A click on the name column moves the selection to the value in the same row, and that
        // move selects the cell again in column 1.
        grid->setCurrentCell(row, 1);
        return;
    }
    // The related list is worked out afresh from the shown registers, as
    // the configuration page does for its screen.
    const RegisterIdentificationList entries =
        grid == EditorScreen ? ShownBatchRegisters : ReferencedRegisters(ShownBatchRegisters, true);
    const qsizetype entry = row - 1;
    // The list may be shorter than the grid or hold empty entries, and those rows show nothing.
    if (entry < entries.size() && entries[entry])
        ShowRegisterDetails(entries[entry]->UniqueIdentifier);
}

void TFrameBatch::ShowRegisterDetails(const QString& uniqueIdentifier) {
    ShowRegisterDetailsIn(EditDescription, uniqueIdentifier, specialFontName());
}

void TFrameBatch::RetranslatePage() {
    GroupScreenRegisters->setTitle(GetText(9));
    EditorScreen->SetTitles(GetText(10), GetText(11));
    EditorRelated->SetTitles(GetText(10), GetText(11));
    GroupRelatedRegisters->setTitle(GetText(12));
    GroupDescription->setTitle(GetText(8));
    // The description shown was written in the previous language, so it is cleared rather than
    // left untranslated.
    EditDescription->clear();
}

void TFrameBatch::AppendLog(const QString& text) {
    AppendMemoText(MemoLog, text);
}

void TFrameBatch::ApplyWindowGeometry(bool maximised) {
    // The maximised window gives the related panel 200 pixels of height and the description 600 of
    // width, and the restored one 100 and 200.
    PanelRelatedRegisters->setFixedHeight(maximised ? 200 : 100);
    PanelDescription->setFixedWidth(maximised ? 600 : 200);
}
