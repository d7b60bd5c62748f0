// The start page: the program's title and version and three panels that
// lead to the communication dialog, the recognition and the batch page. It
// has no tool bar.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

class TFrameStart : public QFrame {
    Q_OBJECT
public:
    explicit TFrameStart(QWidget* parent);

    // Texts 41 to 47 from the language.
    void Retranslate();

    QLabel* LabelTitle = nullptr;
    QLabel* LabelVersionCaption = nullptr;
    QLabel* LabelVersionNumber = nullptr;
    QToolButton* ButtonComm = nullptr;
    QLabel* LabelCommButton = nullptr;
    QLabel* MemoComm = nullptr;
    QToolButton* ButtonConfig = nullptr;
    QLabel* LabelConfigButton = nullptr;
    QLabel* MemoConfig = nullptr;
    QToolButton* ButtonBatch = nullptr;
    QLabel* LabelBatchButton = nullptr;
    QLabel* MemoBatch = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
