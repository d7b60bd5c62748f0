// The tool bar of every page but the start page (TFrameFeatures) and the
// container that puts it above the page (TContainerFeatures).
#pragma once

#include <QFrame>

class QToolBar;
class QToolButton;

class TFrameFeatures : public QFrame {
    Q_OBJECT
public:
    explicit TFrameFeatures(QWidget* parent);

    // Captions from the language; the buttons without a text identifier
    // keep their design captions.
    void Retranslate();

    QFrame* PanelFeatures = nullptr;
    QToolBar* ToolbarFeatures = nullptr;
    QToolButton* ButtonStart = nullptr;
    QToolButton* ButtonCommunication = nullptr;
    QToolButton* ButtonSearch = nullptr;
    QToolButton* ButtonConfigurate = nullptr;
    QToolButton* ButtonValidate = nullptr;
    QToolButton* ButtonWrite = nullptr;
    QToolButton* ButtonBatch = nullptr;
    QToolButton* ButtonBootLoader = nullptr;
    QToolButton* ButtonOptions = nullptr;
    QToolButton* ButtonAbout = nullptr;
};

class TContainerFeatures : public QFrame {
    Q_OBJECT
public:
    explicit TContainerFeatures(QWidget* parent);

    TFrameFeatures* FeaturesBar = nullptr;
    // Holds the page.
    QFrame* PanelFrame = nullptr;
};
