// The recognition page's status area: a progress bar, the status text and
// the two command buttons under them.
#pragma once

#include <QFrame>

class QCommandLinkButton;
class QLabel;
class QProgressBar;

class TContainerProgress : public QFrame {
    Q_OBJECT
public:
    explicit TContainerProgress(QWidget* parent);

    QProgressBar* ProgressStatus = nullptr;
    QLabel* LabelStatus = nullptr;
    // Never shown in this design; its click opens the configuration page.
    QCommandLinkButton* ButtonConfigure = nullptr;
    // Shown once a device is found.
    QCommandLinkButton* ButtonRetry = nullptr;
};
