// The recognition page's panel before a device is found: one large button
// that starts a recognition.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

class TContainerSearchButton : public QFrame {
    Q_OBJECT
public:
    explicit TContainerSearchButton(QWidget* parent);

    QToolButton* ButtonSearch = nullptr;
    QLabel* LabelSearch = nullptr;
};
