// The firmware window: checks the device password, lists the firmware files
// and drives the firmware library through one update.
#pragma once

#include <QDialog>

class TFormBootLoader : public QDialog {
    Q_OBJECT
public:
    explicit TFormBootLoader(QWidget* owner);
};
