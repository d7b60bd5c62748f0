// The recognition page's panel for a found device: its picture beside its
// names and versions.
#pragma once

#include <QFrame>

class QLabel;
class QTextEdit;
struct Device;

class TContainerSearchDevice : public QFrame {
    Q_OBJECT
public:
    explicit TContainerSearchDevice(QWidget* parent);

    // Picture and text of the description; the versions show "--" while a
    // recognition runs.
    void ShowDevice(const Device& device);

    QLabel* ImageDevice = nullptr;
    QTextEdit* EditDevice = nullptr;
};
