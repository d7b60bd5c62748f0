// TFormFindInstruments: the window turns its controls into a ScanScope,
// plans the search with the core (PlanScanRequest) and runs it on a worker
// thread; it only shows what comes back.
#include "DFindInstruments.h"

#include "AppPrompts.h"
#include "Catalogue.h"
#include "DCommunication.h"
#include "DevicePicture.h"
#include "Settings.h"
#include "Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// Texts of the language files.
enum : int {
    // Ids passed to GetText. FormShow gives the parity texts to CheckParities by position, so
    // TextParityEven, TextParityOdd and TextParityNone must stay in the order of
    // ParityCodesOfBoxes (even, odd, none).
    TextParityEven = 30,
    TextParityOdd = 31,
    TextParityNone = 32,
    TextStopBits = 33,
    TextPort = 26,
    TextParity = 29,
    TextFirmwareVersion = 1222,
    TextCaption = 1948,
    TextWhere = 1949,
    TextConnection = 1950,
    TextAddressesFrom = 1951,
    TextAddressesTo = 1952,
    TextLineSettings = 1953,
    TextBaudRates = 1954,
    TextQuick = 1955,
    TextFull = 1956,
    TextSearch = 1957,
    TextStop = 1958,
    TextUse = 1959,
    TextClose = 1960,
    TextModel = 1961,
    TextAddress = 1962,
    TextSearchingSerial = 1963,
    TextSearchingTcp = 1964,
    TextTimeLeft = 1965,
    TextFinished = 1966,
    TextStopped = 1967,
    TextFailed = 1968,
    TextUnknownModel = 1969,
    TextUnsupportedVersion = 1970,
    TextRefused = 1971,
    TextChooseLineSettings = 1972,
    TextAllowance = 1973,
};

// These are ComboConnType indices and follow the order of the items the constructor adds. The
// constructor's switch maps each ScanTarget kind to one of them. CurrentScope maps them back, and
// any other index counts as serial.
constexpr int ConnectionSerial = 0;
constexpr int ConnectionModbusTcp = 1;
constexpr int ConnectionRtuOverTcp = 2;
// The icon edge in pixels. Table rows are six pixels taller so that a scaled picture fits with a
// small margin.
constexpr int PictureSize = 48;
// The bar runs from 0 to 1000, so ShowProgress scales steps to thousandths. For example, 37 of 120
// steps gives 1000 * 37 / 120 = 308.
constexpr int ProgressMaximum = 1000;
// The rates the communication dialog offers: a found setting can be stored
// and shown there.
constexpr int OfferedBaudRates = 8;

// The table's column order. FormShow lists its header labels in the same order, and ColumnCount
// sizes the table.
enum Column { ColumnModel, ColumnAddress, ColumnLine, ColumnFirmware, ColumnCount };

// Rounds up to whole seconds, so 0.2 s left shows as 0:01 rather than 0:00. For example, 125.3 s
// becomes 126 s, which shows as "2:06": the seconds are padded to two digits.
QString minutesAndSeconds(std::chrono::microseconds time) {
    const long long seconds = std::chrono::ceil<std::chrono::seconds>(time).count();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QLabel* namedLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

QPushButton* namedButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

// The values of the checked boxes.
QList<int> checkedValues(const QList<QCheckBox*>& boxes, const QList<int>& values) {
    QList<int> checked;
    // boxes and values are parallel: values[i] belongs to boxes[i], so values must be at least as
    // long as boxes. The result keeps box order and is empty when no box is checked.
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->isChecked())
            checked.append(values[i]);
    }
    return checked;
}

// Each line-setting box takes its value from these lists by position. The constructor creates the
// boxes in this order, and checkedValues reads them back in it.
const QList<int> ParityCodesOfBoxes = {ParityCodeEven, ParityCodeOdd, ParityCodeNone};
const QList<int> StopBitsOfBoxes = {1, 2};

// The first OfferedBaudRates entries of BaudRates, in table order, so BaudRates must hold at least
// that many.
QList<int> baudRatesOfBoxes() {
    return QList<int>(std::begin(BaudRates), std::begin(BaudRates) + OfferedBaudRates);
}

} // namespace

// The name reflects how much is known, tried in this order: a matched model's commercial name; a
// description with the same identifier whose version is unsupported; a bare identifier; otherwise
// the refusal with its exception code as two hex digits (code 2 gives "02").
QString FoundInstrumentName(const FoundInstrument& instrument) {
    if (instrument.model)
        return TranslateKnownText(instrument.model->About.ComercialName);
    if (instrument.sameIdentifier)
        return GetText(TextUnsupportedVersion)
            .arg(TranslateKnownText(instrument.sameIdentifier->About.ComercialName));
    if (instrument.identifier)
        return GetText(TextUnknownModel).arg(*instrument.identifier);
    return GetText(TextRefused).arg(int(instrument.exceptionCode), 2, 16, QLatin1Char('0'));
}

// Builds every control, then loads target into them. It ends with ComboConnTypeChange and
// UpdateButtons so that the visible page and the enabled controls are right before the first show.
// Captions come later, from FormShow.
TFormFindInstruments::TFormFindInstruments(QWidget* owner, const ScanTarget& target) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormFindInstruments"));
    setWindowTitle(QStringLiteral("Procurar equipamentos"));
    resize(640, 600);
    // Both are computed once. The worker reads plan_ and ScheduledScanTime reads it too, so
    // neither may change while a search runs.
    descriptions_ = listDevices();
    plan_ = PlanIdentification(descriptions_);

    // Where to search.
    GroupWhere = new QGroupBox(this);
    GroupWhere->setObjectName(QStringLiteral("GroupWhere"));
    LabelConnType = namedLabel(GroupWhere, QStringLiteral("LabelConnType"));
    ComboConnType = new QComboBox(GroupWhere);
    ComboConnType->setObjectName(QStringLiteral("ComboConnType"));
    // The communication dialog's design texts, untranslated there as well.
    ComboConnType->addItems(
        {QStringLiteral("Serial"), QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU sobre TCP")});

    auto* serialPlace = new QWidget(GroupWhere);
    LabelPort = namedLabel(serialPlace, QStringLiteral("LabelPort"));
    ComboPort = new QComboBox(serialPlace);
    ComboPort->setObjectName(QStringLiteral("ComboPort"));
    // A path may be typed (a pseudo-terminal is not listed), as long as
    // the settings' port-name field can hold it.
    ComboPort->setEditable(true);
    // Leaves one byte of the settings' Port field for the terminating zero, so a typed path always
    // fits when stored.
    ComboPort->lineEdit()->setMaxLength(static_cast<int>(sizeof(ParametersCommunication::Port)) - 1);
    // The list is read only here; a port that appears later has to be typed.
    ComboPort->addItems(PresentSerialPortNames());
    auto* serialRow = new QHBoxLayout(serialPlace);
    serialRow->setContentsMargins(0, 0, 0, 0);
    serialRow->addWidget(LabelPort);
    serialRow->addWidget(ComboPort, 1);

    auto* tcpPlace = new QWidget(GroupWhere);
    LabelHost = namedLabel(tcpPlace, QStringLiteral("LabelHost"));
    LabelHost->setText(QStringLiteral("IP/URL:"));
    EditHost = new QLineEdit(tcpPlace);
    EditHost->setObjectName(QStringLiteral("EditHost"));
    LabelTcpPort = namedLabel(tcpPlace, QStringLiteral("LabelTcpPort"));
    EditTcpPort = new QLineEdit(tcpPlace);
    EditTcpPort->setObjectName(QStringLiteral("EditTcpPort"));
    // The validator accepts one to five digits, so 99999 can be typed; CurrentScope turns any
    // value above 65535 into 0.
    EditTcpPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,5}")), EditTcpPort));
    EditTcpPort->setMaximumWidth(80);
    auto* tcpRow = new QHBoxLayout(tcpPlace);
    tcpRow->setContentsMargins(0, 0, 0, 0);
    tcpRow->addWidget(LabelHost);
    tcpRow->addWidget(EditHost, 1);
    tcpRow->addWidget(LabelTcpPort);
    tcpRow->addWidget(EditTcpPort);

    auto* targetWidget = new QWidget(GroupWhere);
    // Index 0 is the serial row and index 1 the TCP row; ComboConnTypeChange relies on this order.
    TargetPlace = new QStackedLayout(targetWidget);
    TargetPlace->setContentsMargins(0, 0, 0, 0);
    TargetPlace->addWidget(serialPlace);
    TargetPlace->addWidget(tcpPlace);

    LabelAddresses = namedLabel(GroupWhere, QStringLiteral("LabelAddresses"));
    SpinFirstAddress = new QSpinBox(GroupWhere);
    SpinFirstAddress->setObjectName(QStringLiteral("SpinFirstAddress"));
    SpinFirstAddress->setRange(1, 255);
    SpinFirstAddress->setValue(1);
    LabelAddressesTo = namedLabel(GroupWhere, QStringLiteral("LabelAddressesTo"));
    SpinLastAddress = new QSpinBox(GroupWhere);
    SpinLastAddress->setObjectName(QStringLiteral("SpinLastAddress"));
    SpinLastAddress->setRange(1, 255);
    SpinLastAddress->setValue(247);
    // These two handlers keep first <= last. Raising the first address above the last drags the
    // last up; lowering the last below the first drags the first down. For example, first 10 with
    // last 5 makes last 10. After the move the other handler finds the order kept and changes
    // nothing, so they do not loop.
    connect(SpinFirstAddress, &QSpinBox::valueChanged, SpinLastAddress, [this](int first) {
        if (SpinLastAddress->value() < first)
            SpinLastAddress->setValue(first);
    });
    connect(SpinLastAddress, &QSpinBox::valueChanged, SpinFirstAddress, [this](int last) {
        if (SpinFirstAddress->value() > last)
            SpinFirstAddress->setValue(last);
    });
    LabelAllowance = namedLabel(GroupWhere, QStringLiteral("LabelAllowance"));
    SpinAllowance = new QSpinBox(GroupWhere);
    SpinAllowance->setObjectName(QStringLiteral("SpinAllowance"));
    // CurrentScope reads this value back as milliseconds.
    SpinAllowance->setRange(0, 60000);
    SpinAllowance->setValue(static_cast<int>(DefaultTurnaroundAllowance.count()));
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(LabelAddresses);
    addressRow->addWidget(SpinFirstAddress);
    addressRow->addWidget(LabelAddressesTo);
    addressRow->addWidget(SpinLastAddress);
    addressRow->addStretch();
    addressRow->addWidget(LabelAllowance);
    addressRow->addWidget(SpinAllowance);

    auto* whereRows = new QGridLayout(GroupWhere);
    whereRows->addWidget(LabelConnType, 0, 0);
    whereRows->addWidget(ComboConnType, 0, 1);
    whereRows->addWidget(targetWidget, 1, 0, 1, 2);
    whereRows->addLayout(addressRow, 2, 0, 1, 2);
    whereRows->setColumnStretch(1, 1);

    // Line settings, checked as the catalogue's descriptions support them.
    const std::map<LineSetting, int> support = CatalogueLineSupport(descriptions_);
    const SupportedLineValues values = SupportedValuesOf(support);
    const auto supported = [&support](const std::set<int>& dimension, int value) {
        return support.empty() || dimension.contains(value);
    };
    GroupLine = new QGroupBox(this);
    GroupLine->setObjectName(QStringLiteral("GroupLine"));
    LabelBauds = namedLabel(GroupLine, QStringLiteral("LabelBauds"));
    auto* baudGrid = new QGridLayout;
    for (const int rate : baudRatesOfBoxes()) {
        QCheckBox* box = checkBox(GroupLine, QStringLiteral("CheckBaud%1").arg(rate), QString::number(rate),
                                  supported(values.baudRates, rate));
        // Baud boxes go in rows of four: the fifth box lands in row 1, column 0.
        baudGrid->addWidget(box, static_cast<int>(CheckBauds.size()) / 4,
                            static_cast<int>(CheckBauds.size()) % 4);
        CheckBauds.append(box);
    }
    LabelParities = namedLabel(GroupLine, QStringLiteral("LabelParities"));
    auto* parityRow = new QHBoxLayout;
    for (const int code : ParityCodesOfBoxes) {
        // Only the object name is set here; FormShow gives each box its translated text.
        QCheckBox* box = checkBox(GroupLine, QStringLiteral("CheckParity%1").arg(ParityName(code)), QString(),
                                  supported(values.parityCodes, code));
        parityRow->addWidget(box);
        CheckParities.append(box);
    }
    parityRow->addStretch();
    LabelStopBits = namedLabel(GroupLine, QStringLiteral("LabelStopBits"));
    auto* stopRow = new QHBoxLayout;
    for (const int bits : StopBitsOfBoxes) {
        QCheckBox* box = checkBox(GroupLine, QStringLiteral("CheckStopBits%1").arg(bits),
                                  QString::number(bits), supported(values.stopBits, bits));
        stopRow->addWidget(box);
        CheckStopBits.append(box);
    }
    stopRow->addStretch();
    // A snapshot of the starting checks, in the order bauds, parities, stop bits. CurrentScope
    // compares against it to tell whether the user changed any box.
    initialLineBoxes_ = LineBoxStates();
    auto* lineRows = new QFormLayout(GroupLine);
    lineRows->addRow(LabelBauds, baudGrid);
    lineRows->addRow(LabelParities, parityRow);
    lineRows->addRow(LabelStopBits, stopRow);

    RadioQuick = new QRadioButton(this);
    RadioQuick->setObjectName(QStringLiteral("RadioQuick"));
    RadioQuick->setChecked(true);
    RadioFull = new QRadioButton(this);
    RadioFull->setObjectName(QStringLiteral("RadioFull"));

    ProgressSearch = new QProgressBar(this);
    ProgressSearch->setObjectName(QStringLiteral("ProgressSearch"));
    ProgressSearch->setRange(0, ProgressMaximum);
    ProgressSearch->setValue(0);
    LabelStatus = namedLabel(this, QStringLiteral("LabelStatus"));
    LabelTimeLeft = namedLabel(this, QStringLiteral("LabelTimeLeft"));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(LabelStatus, 1);
    statusRow->addWidget(LabelTimeLeft);

    // Rows are kept parallel to found_: AddFound appends to both, and ButtonUseClick indexes
    // found_ by the current row.
    TableFound = new QTableWidget(0, ColumnCount, this);
    TableFound->setObjectName(QStringLiteral("TableFound"));
    TableFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableFound->setSelectionMode(QAbstractItemView::SingleSelection);
    TableFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableFound->setIconSize(QSize(PictureSize, PictureSize));
    TableFound->verticalHeader()->setVisible(false);
    TableFound->verticalHeader()->setDefaultSectionSize(PictureSize + 6);
    TableFound->horizontalHeader()->setSectionResizeMode(ColumnModel, QHeaderView::Stretch);
    for (const int column : {ColumnAddress, ColumnLine, ColumnFirmware})
        TableFound->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    ButtonSearch = namedButton(this, QStringLiteral("ButtonSearch"));
    ButtonStop = namedButton(this, QStringLiteral("ButtonStop"));
    ButtonUse = namedButton(this, QStringLiteral("ButtonUse"));
    ButtonClose = namedButton(this, QStringLiteral("ButtonClose"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(ButtonSearch);
    buttonRow->addWidget(ButtonStop);
    buttonRow->addStretch();
    buttonRow->addWidget(ButtonUse);
    buttonRow->addWidget(ButtonClose);

    auto* column = new QVBoxLayout(this);
    column->addWidget(GroupWhere);
    column->addWidget(GroupLine);
    column->addWidget(RadioQuick);
    column->addWidget(RadioFull);
    column->addWidget(ProgressSearch);
    column->addLayout(statusRow);
    column->addWidget(TableFound, 1);
    column->addLayout(buttonRow);

    connect(ComboConnType, &QComboBox::currentIndexChanged, this, &TFormFindInstruments::ComboConnTypeChange);
    connect(ButtonSearch, &QPushButton::clicked, this, &TFormFindInstruments::ButtonSearchClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormFindInstruments::ButtonStopClick);
    connect(ButtonUse, &QPushButton::clicked, this, &TFormFindInstruments::ButtonUseClick);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormFindInstruments::reject);
    connect(TableFound, &QTableWidget::itemSelectionChanged, this, &TFormFindInstruments::UpdateButtons);
    // A double-click uses the row just as the Use button does, with the same guards.
    connect(TableFound, &QTableWidget::cellDoubleClicked, this, &TFormFindInstruments::ButtonUseClick);

    // The first choice of where to search: where the communication dialog points.
    switch (target.kind) {
    case ScanTarget::Kind::Serial:
        ComboConnType->setCurrentIndex(ConnectionSerial);
        break;
    case ScanTarget::Kind::ModbusTcp:
        ComboConnType->setCurrentIndex(ConnectionModbusTcp);
        break;
    case ScanTarget::Kind::RtuOverTcp:
        ComboConnType->setCurrentIndex(ConnectionRtuOverTcp);
        break;
    }
    // An empty port keeps the first listed entry. An unlisted port is still shown as the editable
    // text.
    if (!target.serialPort.empty())
        ComboPort->setCurrentText(QString::fromStdString(target.serialPort));
    EditHost->setText(QString::fromStdString(target.host));
    EditTcpPort->setText(QString::number(target.tcpPort));
    ComboConnTypeChange();
    UpdateButtons();
}

// Waits for the worker. Destroying a joinable std::thread ends the program, and the worker's
// callbacks use this window.
TFormFindInstruments::~TFormFindInstruments() {
    StopSearch();
}

// Runs on each non-spontaneous show. It retranslates the captions and the model names of rows
// already found, and puts back the final status of the last search.
void TFormFindInstruments::FormShow() {
    setWindowTitle(GetText(TextCaption));
    GroupWhere->setTitle(GetText(TextWhere));
    LabelConnType->setText(GetText(TextConnection));
    LabelPort->setText(GetText(TextPort));
    LabelTcpPort->setText(GetText(TextPort));
    LabelAddresses->setText(GetText(TextAddressesFrom));
    LabelAddressesTo->setText(GetText(TextAddressesTo));
    LabelAllowance->setText(GetText(TextAllowance));
    GroupLine->setTitle(GetText(TextLineSettings));
    LabelBauds->setText(GetText(TextBaudRates));
    LabelParities->setText(GetText(TextParity));
    CheckParities[0]->setText(GetText(TextParityEven));
    CheckParities[1]->setText(GetText(TextParityOdd));
    CheckParities[2]->setText(GetText(TextParityNone));
    LabelStopBits->setText(GetText(TextStopBits));
    RadioQuick->setText(GetText(TextQuick));
    RadioFull->setText(GetText(TextFull));
    ButtonSearch->setText(GetText(TextSearch));
    ButtonStop->setText(GetText(TextStop));
    ButtonUse->setText(GetText(TextUse));
    ButtonClose->setText(GetText(TextClose));
    TableFound->setHorizontalHeaderLabels(
        {GetText(TextModel), GetText(TextAddress), GetText(TextLineSettings), GetText(TextFirmwareVersion)});
    // Only the model column depends on the language here; "TCP" and "--" in the other columns stay
    // as written.
    for (qsizetype row = 0; row < static_cast<qsizetype>(found_.size()); ++row) {
        if (QTableWidgetItem* model = TableFound->item(static_cast<int>(row), ColumnModel))
            model->setText(FoundInstrumentName(found_[static_cast<std::size_t>(row)]));
    }
    if (!endStatus_.isEmpty())
        LabelStatus->setText(endStatus_);
}

void TFormFindInstruments::ComboConnTypeChange() {
    // The line settings apply to serial only, and stay disabled while a search runs.
    const bool serial = ComboConnType->currentIndex() == ConnectionSerial;
    TargetPlace->setCurrentIndex(serial ? 0 : 1);
    GroupLine->setEnabled(serial && !SearchRunning());
}

ScanScope TFormFindInstruments::CurrentScope() const {
    ScanScope scope;
    switch (ComboConnType->currentIndex()) {
    case ConnectionModbusTcp:
        scope.target.kind = ScanTarget::Kind::ModbusTcp;
        break;
    case ConnectionRtuOverTcp:
        scope.target.kind = ScanTarget::Kind::RtuOverTcp;
        break;
    default:
        scope.target.kind = ScanTarget::Kind::Serial;
        break;
    }
    // Every field is copied whatever the kind, so a serial scope also carries the host and a TCP
    // scope the serial port.
    scope.target.serialPort = ComboPort->currentText().trimmed().toStdString();
    scope.target.host = EditHost->text().trimmed().toStdString();
    const uint tcpPort = EditTcpPort->text().toUInt();
    // toUInt yields 0 for an empty or invalid text, and a number above 65535 also becomes 0.
    scope.target.tcpPort = static_cast<std::uint16_t>(tcpPort <= 0xFFFF ? tcpPort : 0);
    // Inclusive range: 1 to 247 gives 247 addresses. The spin handlers keep first <= last, so the
    // list is never empty.
    for (int address = SpinFirstAddress->value(); address <= SpinLastAddress->value(); ++address)
        scope.addresses.append(address);
    scope.full = RadioFull->isChecked();
    scope.turnaroundAllowance = std::chrono::milliseconds(SpinAllowance->value());

    // Boxes left as the catalogue checked them ask for exactly the settings
    // the descriptions support; a changed box makes the lists the scope.
    if (LineBoxStates() != initialLineBoxes_) {
        scope.baudRates = checkedValues(CheckBauds, baudRatesOfBoxes());
        scope.parityCodes = checkedValues(CheckParities, ParityCodesOfBoxes);
        scope.stopBits = checkedValues(CheckStopBits, StopBitsOfBoxes);
    }
    return scope;
}

QList<bool> TFormFindInstruments::LineBoxStates() const {
    QList<bool> states;
    // The order here must match the initial snapshot, since the lists are compared element by
    // element.
    for (const QList<QCheckBox*>* boxes : {&CheckBauds, &CheckParities, &CheckStopBits}) {
        for (const QCheckBox* box : *boxes)
            states.append(box->isChecked());
    }
    return states;
}

void TFormFindInstruments::ButtonSearchClick() {
    if (SearchRunning())
        return;
    const ScanScope scope = CurrentScope();
    const bool serial = scope.target.kind == ScanTarget::Kind::Serial;
    // Only set lists are tested. An explicit empty list on a serial search would try no line
    // setting, so the user is asked to choose one. TCP searches ignore the line lists.
    if (serial && ((scope.baudRates && scope.baudRates->isEmpty()) ||
                   (scope.parityCodes && scope.parityCodes->isEmpty()) ||
                   (scope.stopBits && scope.stopBits->isEmpty()))) {
        ShowMessageBox(this, GetText(TextChooseLineSettings));
        return;
    }
    const ScanRequest request = PlanScanRequest(scope, descriptions_, GetCommunicationSettings());
    // Use stores the settings of the target actually searched, not of fields edited since.
    searchedTarget_ = request.target;
    found_.clear();
    chosen_.reset();
    TableFound->setRowCount(0);
    endStatus_.clear();
    ProgressSearch->setValue(0);
    LabelTimeLeft->setText(GetText(TextTimeLeft).arg(minutesAndSeconds(ScheduledScanTime(request, plan_))));
    // Cleared before the worker starts, so a Stop from an earlier search does not end this one at
    // once.
    cancel_ = false;

    // The worker owns copies of what it reads; the plan and the descriptions
    // stay unchanged while the window lives.
    worker_ = std::thread([this, request] {
        ScanObserver observer;
        // These callbacks run on the worker thread. Each posts a copy to the window's thread
        // through a queued call, so widgets and found_ are only touched there.
        observer.progress = [this](const ScanProgress& progress) {
            QMetaObject::invokeMethod(
                this, [this, progress] { ShowProgress(progress); }, Qt::QueuedConnection);
        };
        observer.found = [this](const FoundInstrument& instrument) {
            QMetaObject::invokeMethod(
                this, [this, instrument] { AddFound(instrument); }, Qt::QueuedConnection);
        };
        // The prober is made and used inside the worker, so opening and talking to the port never
        // blocks the window.
        const std::unique_ptr<ScanProber> prober = MakeScanProber(request.target);
        const ScanOutcome outcome = RunBusScan(request, plan_, *prober, observer, cancel_);
        // The outcome is posted last. Queued calls run in posting order, so every AddFound has run
        // before SearchEnded counts found_.
        QMetaObject::invokeMethod(
            this, [this, outcome] { SearchEnded(outcome); }, Qt::QueuedConnection);
    });
    // Called after the thread exists, so the controls reflect the running search.
    UpdateButtons();
}

void TFormFindInstruments::ButtonStopClick() {
    // Only raises the flag. RunBusScan sees it and returns Cancelled, and SearchEnded then runs as
    // for any other end.
    cancel_ = true;
}

void TFormFindInstruments::ButtonUseClick() {
    const int row = TableFound->currentRow();
    // Ignored during a search, or when no valid row is current.
    if (SearchRunning() || row < 0 || row >= static_cast<int>(found_.size()))
        return;
    chosen_ = found_[static_cast<std::size_t>(row)];
    // Merges the chosen instrument into the current communication settings, then closes accepted.
    SetCommunicationSettings(SettingsForInstrument(GetCommunicationSettings(), searchedTarget_, *chosen_));
    accept();
}

void TFormFindInstruments::ShowProgress(const ScanProgress& progress) {
    // The guard avoids dividing by zero before any step is planned.
    if (progress.stepsPlanned > 0)
        ProgressSearch->setValue(
            static_cast<int>(ProgressMaximum * progress.stepsDone / progress.stepsPlanned));
    // A progress with a line setting is a serial step and shows that setting and the address;
    // without one it is a TCP step and shows the address only.
    ShowStatus(progress.line
                   ? GetText(TextSearchingSerial).arg(LineSettingText(*progress.line)).arg(progress.address)
                   : GetText(TextSearchingTcp).arg(progress.address));
    LabelTimeLeft->setText(GetText(TextTimeLeft).arg(minutesAndSeconds(progress.timeLeft)));
}

void TFormFindInstruments::AddFound(const FoundInstrument& instrument) {
    found_.push_back(instrument);
    const int row = TableFound->rowCount();
    TableFound->insertRow(row);
    const QString product = instrument.model ? instrument.model->About.ProductName : QString();
    // The picture is looked up by product name, and the name is empty when no model matched. A
    // null pixmap leaves the row without an icon.
    const QPixmap picture(DevicePicturePath(product));
    auto* model = new QTableWidgetItem(FoundInstrumentName(instrument));
    if (!picture.isNull())
        model->setIcon(
            QIcon(picture.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    TableFound->setItem(row, ColumnModel, model);
    TableFound->setItem(row, ColumnAddress, new QTableWidgetItem(QString::number(instrument.address)));
    TableFound->setItem(
        row, ColumnLine,
        new QTableWidgetItem(instrument.line ? LineSettingText(*instrument.line) : QStringLiteral("TCP")));
    TableFound->setItem(row, ColumnFirmware,
                        new QTableWidgetItem(instrument.firmwareVersion
                                                 ? QString::number(*instrument.firmwareVersion)
                                                 : QStringLiteral("--")));
    // Selects only the first found row, so a row the user picked is not moved. The selection also
    // lets Use work once the search ends.
    if (TableFound->currentRow() < 0)
        TableFound->selectRow(row);
}

void TFormFindInstruments::SearchEnded(const ScanOutcome& outcome) {
    // The worker's last act is posting this call, so the join returns promptly.
    if (worker_.joinable())
        worker_.join();
    const QString count = QString::number(found_.size());
    switch (outcome.end) {
    case ScanEnd::Finished:
        endStatus_ = GetText(TextFinished).arg(count);
        ProgressSearch->setValue(ProgressMaximum);
        break;
    case ScanEnd::Cancelled:
        endStatus_ = GetText(TextStopped).arg(count);
        break;
    // A port failure shows the failure text and leaves the progress bar where it stopped.
    case ScanEnd::PortFailed:
        endStatus_ = GetText(TextFailed).arg(QString::fromStdString(outcome.failure));
        break;
    }
    ShowStatus(endStatus_);
    LabelTimeLeft->clear();
    UpdateButtons();
    emit searchEnded();
}

// Sets the flag and waits for the worker; it returns at once when no search runs. The destructor
// and reject both use it.
void TFormFindInstruments::StopSearch() {
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

// The one place that sets which controls are enabled for the running state, the connection type
// and the selection.
void TFormFindInstruments::UpdateButtons() {
    const bool running = SearchRunning();
    ButtonSearch->setEnabled(!running);
    ButtonStop->setEnabled(running);
    ButtonUse->setEnabled(!running && TableFound->currentRow() >= 0);
    GroupWhere->setEnabled(!running);
    GroupLine->setEnabled(!running && ComboConnType->currentIndex() == ConnectionSerial);
    RadioQuick->setEnabled(!running);
    RadioFull->setEnabled(!running);
}

void TFormFindInstruments::ShowStatus(const QString& status) {
    LabelStatus->setText(status);
}

void TFormFindInstruments::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, for example a restore, so only a show by the
    // program retranslates.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Runs for the Close button, Escape and the window's close box alike.
void TFormFindInstruments::reject() {
    // Closing ends a running search first; its port is closed then.
    StopSearch();
    QDialog::reject();
}
