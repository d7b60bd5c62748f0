/*
 * Builds the start page: a title band, a version row, and a three-column grid where each column
 * holds an icon button, a bold caption and a word-wrapped description. A helper creates each
 * column's widgets and names them from one stem, and the constructor copies them into the public
 * members; the constructor connects no signals. Retranslate later replaces the built-in captions
 * and fills the descriptions, which start empty. paintEvent draws a background sized to the frame
 * under everything.
 */
#include "FStart.h"

#include "ProgramVersion.h"
#include "ToolbarIcons.h"
#include "Translation.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct StartPanel {
    QToolButton* button;
    QLabel* caption;
    QLabel* description;
};

// Fills rows 0 to 2 of one grid column; the stem names all three widgets, so the stem Comm gives
// ButtonComm, LabelCommButton and MemoComm.
StartPanel makePanel(QWidget* parent, QGridLayout* grid, int column, const QString& name, const QString& caption,
                     ToolbarPicture picture) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("Button") + name);
    // The picture is drawn at 96 pixels to match the icon size, inside a fixed 120-pixel button
    // that leaves a margin around it.
    button->setIcon(QIcon(DrawToolbarPicture(picture, 96)));
    button->setIconSize(QSize(96, 96));
    button->setFixedSize(120, 120);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);

    auto* captionLabel = new QLabel(caption, parent);
    captionLabel->setObjectName(QStringLiteral("Label%1Button").arg(name));
    captionLabel->setAlignment(Qt::AlignCenter);
    QFont bold = captionLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    captionLabel->setFont(bold);

    auto* description = new QLabel(parent);
    description->setObjectName(QStringLiteral("Memo") + name);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The minimum width keeps wrapped descriptions from squeezing into a narrow column.
    description->setMinimumWidth(200);

    grid->addWidget(button, 0, column, Qt::AlignHCenter);
    grid->addWidget(captionLabel, 1, column);
    grid->addWidget(description, 2, column);
    return {button, captionLabel, description};
}

} // namespace

TFrameStart::TFrameStart(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrameStart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);

    LabelTitle = new QLabel(QStringLiteral("Vantrel"), this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    LabelTitle->setAlignment(Qt::AlignCenter);
    // Without auto-fill the label paints no background, and the Window colour set below would not
    // show behind the title.
    LabelTitle->setAutoFillBackground(true);
    QPalette titleColours = LabelTitle->palette();
    titleColours.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    titleColours.setColor(QPalette::WindowText, Qt::white);
    LabelTitle->setPalette(titleColours);
    QFont titleFont = LabelTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(27);
    LabelTitle->setFont(titleFont);
    LabelTitle->setMinimumHeight(56);
    layout->addWidget(LabelTitle);

    auto* versionRow = new QHBoxLayout;
    versionRow->addStretch();
    LabelVersionCaption = new QLabel(QStringLiteral("Versão"), this);
    LabelVersionCaption->setObjectName(QStringLiteral("LabelVersionCaption"));
    // Hidden from the start; Retranslate gives it text 41 but never shows it.
    LabelVersionCaption->hide();
    versionRow->addWidget(LabelVersionCaption);
    LabelVersionNumber = new QLabel(ProgramVersionText(), this);
    LabelVersionNumber->setObjectName(QStringLiteral("LabelVersionNumber"));
    versionRow->addWidget(LabelVersionNumber);
    versionRow->addSpacing(12);
    layout->addLayout(versionRow);
    // A stretch of 1 above the grid and 2 below splits the spare height one third to two thirds,
    // so the panels sit above the middle.
    layout->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    grid->setContentsMargins(24, 0, 24, 0);
    const StartPanel comm = makePanel(this, grid, 0, QStringLiteral("Comm"), QStringLiteral("Configurar comunicação"),
                                      ToolbarPicture::Communication);
    const StartPanel config = makePanel(this, grid, 1, QStringLiteral("Config"),
                                        QStringLiteral("Reconhecer e configurar"), ToolbarPicture::Search);
    const StartPanel batch = makePanel(this, grid, 2, QStringLiteral("Batch"), QStringLiteral("Configuração em lote"),
                                       ToolbarPicture::Batch);
    layout->addLayout(grid);
    layout->addStretch(2);

    ButtonComm = comm.button;
    LabelCommButton = comm.caption;
    MemoComm = comm.description;
    ButtonConfig = config.button;
    LabelConfigButton = config.caption;
    MemoConfig = config.description;
    ButtonBatch = batch.button;
    LabelBatchButton = batch.caption;
    MemoBatch = batch.description;
}

void TFrameStart::Retranslate() {
    LabelVersionCaption->setText(GetText(41));
    LabelCommButton->setText(GetText(42));
    MemoComm->setText(GetText(43));
    LabelConfigButton->setText(GetText(44));
    MemoConfig->setText(GetText(45));
    LabelBatchButton->setText(GetText(46));
    MemoBatch->setText(GetText(47));
}

void TFrameStart::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The background is drawn again at the frame's current size on every paint; the base paint
    // afterwards draws the frame over it.
    painter.drawPixmap(0, 0, DrawStartBackground(size()));
    QFrame::paintEvent(event);
}
