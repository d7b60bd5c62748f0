// Reading and showing a screen of the configuration page: which registers
// are read, which are shown and how each grid row looks, and how the
// results of the communication controller reach the user.
//
// Expression failures are not caught here: the page shows them.
#pragma once

#include "InterfaceModel.h"
#include "PageGrids.h"
#include "RegisterIdentifications.h"
#include "StringsList.h"
#include "WorkflowMessages.h"

#include <QString>

namespace ConfigurationPage {

// The text that tells a result kind of ReadRegisters or WriteRegisters.
using ::CommunicationResultText;
// Reports the result kind (ReportMessage of its text) and tells whether it
// was an error.
bool ReportCommunicationResult(int kind);
// Logs the text and, while ShowMessages is set, shows it in a message box.
void ReportMessage(const QString& text);

// Reads the registers of the list whose current value is unknown and
// reports the result; reads nothing when every value is known.
void ReadUnknownValues(const RegisterIdentificationList& registers);

// How the name column of a grid names a register.
enum class RowNames {
    Mnemonic,        // the screen and related grids
    NameAndMnemonic, // the monitoring list: "<expanded name> (<mnemonic>)"
};
// The rows for the registers of the list, in order: composed virtual
// values, shown texts translated, the access-password register as "****"
// (its password is read from the device into ReadAccessPassword), pick
// lists of translated representations, read-only rows. Registers whose
// Dynamic statement holds are then marked unknown, so that they are read
// again next time.
GridRows FillEditorRows(const RegisterIdentificationList& registers, RowNames names);
// Marks the dynamic components of the list's virtual registers unknown, so
// that a dynamic virtual register is composed from fresh components at the
// next display or monitoring tick (FillEditor marks the shown registers
// only).
void ForgetDynamicComponents(const RegisterIdentificationList& registers);
// Fills a grid of the page with those rows and tells the window.
void FillEditor(PageGrid grid, const RegisterIdentificationList& registers);
// Empties a grid of the page and tells the window.
void ClearGrid(PageGrid grid);

// The registers the screen's registers depend on that are not on the
// screen: the related grid's list.
RegisterIdentificationList RelatedRegisters(const InterfaceScreen& screen);
// The displayable registers of the list, in list order.
RegisterIdentificationList DisplayableRegisters(const RegisterIdentificationList& registers);

// Reads what the screen needs, fills the screen and related grids, and
// shows the details of the first shown register. Nothing for no screen.
void ShowScreen(const Ptr<InterfaceScreen>& screen);

// The register whose details a selection of row k of a grid's list shows;
// empty when the row shows none.
QString SelectedRegister(PageGrid grid, int row);

} // namespace ConfigurationPage
