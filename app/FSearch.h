// The recognition page: finds which description matches the instrument at
// the end of the configured link and shows it. Opening the page starts a
// recognition at once; the page's buttons start another.
#pragma once

#include "StringsList.h"

#include <QFrame>

class TContainerProgress;
class TContainerSearchButton;
class TContainerSearchDevice;

class TFrameSearch : public QFrame {
    Q_OBJECT
public:
    explicit TFrameSearch(QWidget* parent);

    // Runs one recognition; starter is the control that started it, disabled
    // meanwhile. Does nothing while the firmware window is open.
    void Recognise(QWidget* starter);

    void ShowSearchButtonPanel();
    void ShowFoundDevicePanel();
    // What the retry button does: the search-button panel, then a new
    // recognition. The main window retranslates every page it opens, which
    // is how opening this page starts a recognition.
    void Retranslate();

    // Shows a status text and progress position, but only while this is
    // the current page; then gives the window 100 ms and its messages.
    void SetStatus(StringsList::String text, int position);

    QFrame* PanelBody = nullptr;
    QFrame* PanelBottom = nullptr;
    TContainerProgress* ContainerProgress1 = nullptr;

    // The panel PanelBody holds now (one of the two, or none).
    TContainerSearchButton* SearchButtonPanel() const;
    TContainerSearchDevice* FoundDevicePanel() const;

private:
    void ButtonRetryClick();
    void ButtonConfigureClick();
    void ClearBody();
    bool IsCurrentPage() const;
};
