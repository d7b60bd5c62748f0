/*
 * Writes one "name: value" line per finding into the result's Report through a QTextStream.
 * ExitCode is 0 only when the start page is visible and its communication-button caption is not
 * empty.
 */
#include "StartupCheck.h"

#include "Catalogue.h"
#include "DataPaths.h"
#include "FMain.h"
#include "FStart.h"

#include <QLabel>
#include <QTextStream>

StartupCheck CheckStartup(const TFormMain& window) {
    StartupCheck check;
    QTextStream out(&check.Report);
    // On any other page, start is null, so the caption and version lines are empty and ExitCode
    // stays 1.
    const TFrameStart* start = window.PageKind == PageStart ? window.StartPage() : nullptr;
    const bool shown = start && start->isVisible();
    out << "page: " << (shown ? "start" : "none") << '\n';
    // Empty captions mean that no language file was found.
    const QString caption = start ? start->LabelCommButton->text() : QString();
    out << "caption: " << caption << '\n';
    out << "version: " << (start ? start->LabelVersionNumber->text() : QString()) << '\n';
    out << "data folder: " << QString::fromStdU16String(DataPaths::dataDirectory().u16string()) << '\n';
    out << "user folder: " << QString::fromStdU16String(DataPaths::userDataDirectory().u16string()) << '\n';
    out << "descriptions: " << listDevices().size() << '\n';
    check.ExitCode = shown && !caption.isEmpty() ? 0 : 1;
    return check;
}
