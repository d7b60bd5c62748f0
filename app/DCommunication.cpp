// TFormConnectionParameters: the serial and TCP groups share one place in a
// stacked layout; the connection type brings the right one to the front.
// Validation messages go through ShowMessageBox so that tests can answer
// them.
#include "DCommunication.h"

#include "AppPrompts.h"
#include "DFindInstruments.h"
#include "SerialPortChoices.h"
#include "SerialPortList.h"
#include "SerialPortRefusal.h"
#include "Settings.h"
#include "Translation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

constexpr int ClientWidth = 281;
constexpr int ClientHeight = 391;
// These indices follow the item order of ComboConnType ("Serial", then "TCP") and are stored as
// ConnectionType.
constexpr int ConnectionSerial = 0;
constexpr int ConnectionTcp = 1;
// One less than the Port array, so at least one zero byte always ends the stored name; a 16-byte
// field would keep 15 characters.
constexpr qsizetype PortNameCapacity = static_cast<qsizetype>(sizeof(ParametersCommunication::Port)) - 1;

QString portNameOf(const ParametersCommunication& settings) {
    const auto& port = settings.Port;
    // Reads up to the first zero byte, or the whole array when there is none. Latin-1 matches the
    // low-byte store in setPortName.
    const auto length = static_cast<qsizetype>(std::find(port.begin(), port.end(), '\0') - port.begin());
    return QString::fromLatin1(port.data(), length);
}

// Each character keeps its low byte; the rest of the field is zero. Names
// longer than the field never get here: the port list leaves them out.
void setPortName(ParametersCommunication& settings, const QString& name) {
    // Cleared first so that a shorter name leaves no tail of the previous one.
    settings.Port.fill('\0');
    const qsizetype kept = std::min(name.size(), PortNameCapacity);
    for (qsizetype i = 0; i < kept; ++i)
        settings.Port[static_cast<std::size_t>(i)] = static_cast<char>(name[i].unicode() & 0xFF);
}

// The port list: a stable by-id name is longer than the list is wide, so the
// shown entry is cut in its middle, where names differ least, and the whole
// name is in the tool tip and the open list.
class PortComboBox : public QComboBox {
public:
    explicit PortComboBox(QWidget* parent) : QComboBox(parent) {
        // Sizing by a 12-character minimum rather than by the longest entry keeps the combo narrow
        // however long the port names are; the tool tip always follows the current entry.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(12);
        connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The frame is drawn with the full text. The label is then drawn again with the text
        // elided to the edit field's width.
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

    void showPopup() override {
        // The open list is made at least as wide as its widest entry, plus the frame on both sides
        // and 8 pixels, so full names show.
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 8);
        QComboBox::showPopup();
    }
};

// The entry of that index; an index without an entry leaves the list with
// no selection.
void selectIndex(QComboBox* combo, int index) {
    // A stored rate index of 9 on the 8-entry rate list selects nothing, and ButtonOkClick then
    // refuses the empty choice.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

QLineEdit* digitsOnlyEdit(QWidget* parent, const QString& name, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // The pattern also accepts empty text, so toInt in convertEdit still fails on "" or on a digit
    // string beyond int range.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QComboBox* dropDownList(QWidget* parent, const QString& name, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

// The number in an edit; an empty or oversized value is a conversion error,
// shown in a message box that names it.
std::optional<int> convertEdit(QWidget* dialog, const QLineEdit* edit) {
    bool converted = false;
    // A failure here shows the message and returns nullopt, which stops ButtonOkClick before
    // anything is stored.
    const int value = edit->text().toInt(&converted);
    if (!converted) {
        ShowMessageBox(dialog, QStringLiteral("'%1' is not a valid integer value").arg(edit->text()));
        return std::nullopt;
    }
    return value;
}

} // namespace

TFormConnectionParameters::TFormConnectionParameters(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);
    // Where Tahoma is missing, the application's font substitution applies.
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPointSize(8);
    setFont(designFont);
    // These captions stay only until FormShow sets the translated ones on each show.
    setWindowTitle(QStringLiteral("Parâmetros de comunicação"));

    GroupConnection = new QGroupBox(QStringLiteral(" Conexão  "), this);
    GroupConnection->setObjectName(QStringLiteral("GroupConnection"));
    LabelConnType =
        namedLabel(GroupConnection, QStringLiteral("LabelConnType"), QStringLiteral("Tipo de Conexão:"));
    ComboConnType = dropDownList(GroupConnection, QStringLiteral("ComboConnType"),
                                 {QStringLiteral("Serial"), QStringLiteral("TCP")});
    auto* connectionRows = new QFormLayout(GroupConnection);
    connectionRows->addRow(LabelConnType, ComboConnType);

    // Created without a parent; adding it to ConnectionGroups below reparents it to
    // connectionPlace.
    GroupSerial = new QGroupBox(QStringLiteral("Parâmetros da porta serial"));
    GroupSerial->setObjectName(QStringLiteral("GroupSerial"));
    LabelPort = namedLabel(GroupSerial, QStringLiteral("LabelPort"), QStringLiteral("Porta:"));
    ComboPort = new PortComboBox(GroupSerial);
    ComboPort->setObjectName(QStringLiteral("ComboPort"));
    // Says so when the chosen port is one this user may not open.
    LabelPortAccess = namedLabel(GroupSerial, QStringLiteral("LabelPortAccess"), QString());
    LabelPortAccess->setWordWrap(true);
    LabelPortAccess->setVisible(false);
    LabelSecondBits =
        namedLabel(GroupSerial, QStringLiteral("LabelSecondBits"), QStringLiteral("Bits por segundo:"));
    // The first eight rates of the settings' table; the index is the
    // baud-rate index.
    QStringList rates;
    // Only indices 0 to 7 of BaudRates are offered, so an item's position is its stored
    // BaudRateIndex.
    for (int index = 0; index < 8; ++index)
        rates.append(QString::number(BaudRates[index]));
    ComboSecondBits = dropDownList(GroupSerial, QStringLiteral("ComboSecondBits"), rates);
    LabelDataBits =
        namedLabel(GroupSerial, QStringLiteral("LabelDataBits"), QStringLiteral("Bits de dados:"));
    // Only 8 data bits and 1 stop bit are offered.
    ComboDataBits = dropDownList(GroupSerial, QStringLiteral("ComboDataBits"), {QStringLiteral("8")});
    LabelParity = namedLabel(GroupSerial, QStringLiteral("LabelParity"), QStringLiteral("Paridade:"));
    ComboParity = dropDownList(GroupSerial, QStringLiteral("ComboParity"),
                               {QStringLiteral("Par"), QStringLiteral("Impar"), QStringLiteral("Nenhuma")});
    LabelStopBits =
        namedLabel(GroupSerial, QStringLiteral("LabelStopBits"), QStringLiteral("Bits de parada:"));
    ComboStopBits = dropDownList(GroupSerial, QStringLiteral("ComboStopBits"), {QStringLiteral("1")});
    auto* serialRows = new QFormLayout(GroupSerial);
    serialRows->addRow(LabelPort, ComboPort);
    // A row with a single widget spans both columns, so the wrapped note can use the full width.
    serialRows->addRow(LabelPortAccess);
    serialRows->addRow(LabelSecondBits, ComboSecondBits);
    serialRows->addRow(LabelDataBits, ComboDataBits);
    serialRows->addRow(LabelParity, ComboParity);
    serialRows->addRow(LabelStopBits, ComboStopBits);

    GroupTCP = new QGroupBox(QStringLiteral("Parâmetros da Conexão TCP"));
    GroupTCP->setObjectName(QStringLiteral("GroupTCP"));
    LabelTCPProtocol = namedLabel(GroupTCP, QStringLiteral("LabelTCPProtocol"), QStringLiteral("Protocolo:"));
    ComboTCPProtocol = dropDownList(GroupTCP, QStringLiteral("ComboTCPProtocol"),
                                    {QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU sobre TCP")});
    LabelTCPPort = namedLabel(GroupTCP, QStringLiteral("LabelTCPPort"), QStringLiteral("Porta:"));
    EditTCPPort = digitsOnlyEdit(GroupTCP, QStringLiteral("EditTCPPort"), QStringLiteral("502"));
    LabelTCPAdress = namedLabel(GroupTCP, QStringLiteral("LabelTCPAdress"), QStringLiteral("IP/URL:"));
    EditTCPAddress = new QLineEdit(QStringLiteral("127.0.0.1"), GroupTCP);
    EditTCPAddress->setObjectName(QStringLiteral("EditTCPAddress"));
    auto* tcpRows = new QFormLayout(GroupTCP);
    tcpRows->addRow(LabelTCPProtocol, ComboTCPProtocol);
    tcpRows->addRow(LabelTCPPort, EditTCPPort);
    tcpRows->addRow(LabelTCPAdress, EditTCPAddress);

    auto* connectionPlace = new QWidget(this);
    ConnectionGroups = new QStackedLayout(connectionPlace);
    ConnectionGroups->setContentsMargins(0, 0, 0, 0);
    ConnectionGroups->addWidget(GroupSerial);
    ConnectionGroups->addWidget(GroupTCP);

    GroupModbus = new QGroupBox(QStringLiteral("Parâmetros da conexão ModBus"), this);
    GroupModbus->setObjectName(QStringLiteral("GroupModbus"));
    LabelTimeout = namedLabel(GroupModbus, QStringLiteral("LabelTimeout"), QStringLiteral("Timeout (ms):"));
    EditTimeout = digitsOnlyEdit(GroupModbus, QStringLiteral("EditTimeout"), QStringLiteral("3000"));
    LabelModbusAddress =
        namedLabel(GroupModbus, QStringLiteral("LabelModbusAddress"), QStringLiteral("Endereço ModBus:"));
    EditAddress = digitsOnlyEdit(GroupModbus, QStringLiteral("EditAddress"), QStringLiteral("1"));
    auto* modbusRows = new QFormLayout(GroupModbus);
    modbusRows->addRow(LabelTimeout, EditTimeout);
    modbusRows->addRow(LabelModbusAddress, EditAddress);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // Escape and the close box reject the dialog like this button.
    ButtonCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonFindInstruments = new QPushButton(QStringLiteral("Procurar equipamentos…"), this);
    ButtonFindInstruments->setObjectName(QStringLiteral("ButtonFindInstruments"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(ButtonOk);
    buttonRow->addStretch();
    buttonRow->addWidget(ButtonCancel);
    buttonRow->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(GroupConnection);
    column->addWidget(connectionPlace);
    column->addWidget(GroupModbus);
    column->addStretch();
    column->addWidget(ButtonFindInstruments);
    column->addLayout(buttonRow);

    connect(ComboConnType, &QComboBox::currentIndexChanged, this,
            &TFormConnectionParameters::ComboConnTypeChange);
    // This is connected before FormCreate fills the list. Adding the first port changes the
    // current index, so the access note is already checked during construction.
    connect(ComboPort, &QComboBox::currentIndexChanged, this, &TFormConnectionParameters::ComboPortChange);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormConnectionParameters::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormConnectionParameters::ButtonCancelClick);
    connect(ButtonFindInstruments, &QPushButton::clicked, this,
            &TFormConnectionParameters::ButtonFindInstrumentsClick);

    FormCreate();
}

void TFormConnectionParameters::FormCreate() {
    // The port list is built once, when the dialog is constructed. When nothing is detected, each
    // fallback name serves as both shown text and path.
    QList<SerialPortChoice> ports = PresentSerialPortChoices();
    if (ports.isEmpty()) {
        for (const std::string& name : SerialPortList::fallbackNames())
            ports.append({QString::fromStdString(name), QString::fromStdString(name)});
    }
    ComboPort->clear();
    for (const SerialPortChoice& port : ports)
        ComboPort->addItem(port.text, port.path);
}

void TFormConnectionParameters::FormShow() {
    setWindowTitle(GetText(24));
    GroupSerial->setTitle(GetText(25));
    LabelPort->setText(GetText(26));
    LabelSecondBits->setText(GetText(27));
    LabelDataBits->setText(GetText(28));
    LabelParity->setText(GetText(29));
    ComboParity->clear();
    ComboParity->addItems({GetText(30), GetText(31), GetText(32)});
    LabelStopBits->setText(GetText(33));
    GroupModbus->setTitle(GetText(34));
    LabelTimeout->setText(GetText(35));
    ButtonOk->setText(GetText(36));
    ButtonCancel->setText(GetText(37));
    LabelModbusAddress->setText(GetText(1177));
    GroupTCP->setTitle(GetText(1178));
    LabelTCPProtocol->setText(GetText(1179));
    LabelConnType->setText(GetText(1180));
    GroupConnection->setTitle(GetText(1181));
    LabelTCPPort->setText(GetText(26));
    ButtonFindInstruments->setText(GetText(1947));

    const ParametersCommunication settings = GetCommunicationSettings();
    // Index 0 first, so a stored port that is neither listed nor present leaves the first entry
    // selected.
    ComboPort->setCurrentIndex(0);
    const QString storedName = portNameOf(settings);
    int storedPort = ComboPort->findData(storedName, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A port the list does not show but that is there (a pseudo-terminal)
    // is offered as well: Ok must not replace it unasked.
    if (storedPort < 0 && SerialPortIsPresent(storedName, {})) {
        ComboPort->addItem(storedName, storedName);
        storedPort = ComboPort->count() - 1;
    }
    if (storedPort >= 0)
        ComboPort->setCurrentIndex(storedPort);
    // Called directly because setCurrentIndex emits nothing when the index does not change, and
    // the note must match the current port.
    ComboPortChange();
    selectIndex(ComboSecondBits, settings.BaudRateIndex);
    // Data-bit code 3 gives "8", found at index 0; any other code gives findText -1, which selects
    // nothing.
    ComboDataBits->setCurrentIndex(ComboDataBits->findText(QString::number(settings.DataBitsCode + 5)));
    selectIndex(ComboParity, settings.ParitySetting);
    selectIndex(ComboStopBits, settings.StopBitsCode);
    EditTimeout->setText(QString::number(settings.TimeoutMs));
    EditAddress->setText(QString::number(settings.ModbusAddress));
    selectIndex(ComboConnType, settings.ConnectionType);
    // Called directly for the same reason: an unchanged index emits no signal, yet the stack must
    // show the stored type's group.
    ComboConnTypeChange();
    selectIndex(ComboTCPProtocol, settings.TcpProtocol);
    EditTCPPort->setText(QString::number(settings.TcpPort));
    // Decoded as UTF-8, the reverse of the toUtf8 store in ButtonOkClick.
    EditTCPAddress->setText(QString::fromUtf8(settings.IpUrl));
}

void TFormConnectionParameters::ComboPortChange() {
    const QString refusal = SerialPortRefusalText(ComboPort->currentData().toString());
    LabelPortAccess->setText(refusal);
    // An empty refusal means the port can be opened, and the note is hidden.
    LabelPortAccess->setVisible(!refusal.isEmpty());
    FitToTexts();
}

void TFormConnectionParameters::FitToTexts() {
    // The design size, as long as the captions and the port note fit it.
    QLayout* column = layout();
    // Inner layouts are invalidated first, so size hints cached from earlier captions or from the
    // hidden note are dropped before the outer layout recomputes.
    for (QLayout* inner : findChildren<QLayout*>())
        inner->invalidate();
    column->activate();
    // Never smaller than the design size. A layout that needs 300 pixels of width makes the dialog
    // 300 wide; one needing 250 leaves it at 281.
    const int width = std::max(ClientWidth, column->totalMinimumSize().width());
    // The wrapped port note makes the height depend on the width, so the height is computed for
    // the width just chosen.
    const int height =
        std::max(ClientHeight, column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                           : column->totalMinimumSize().height());
    setFixedSize(width, height);
}

void TFormConnectionParameters::ComboConnTypeChange() {
    ConnectionGroups->setCurrentWidget(ComboConnType->currentIndex() == ConnectionTcp ? GroupTCP
                                                                                      : GroupSerial);
}

// All three edits are converted before the connection type is checked. An empty or oversized value
// in any of them stops Ok, whichever connection is chosen.
void TFormConnectionParameters::ButtonOkClick() {
    const QString portName = ComboPort->currentData().toString();
    const int baudRateIndex = ComboSecondBits->currentIndex();
    const int dataBitsIndex = ComboDataBits->currentIndex();
    const int parityIndex = ComboParity->currentIndex();
    const int stopBitsIndex = ComboStopBits->currentIndex();
    const int connectionType = ComboConnType->currentIndex();
    const int tcpProtocol = ComboTCPProtocol->currentIndex();
    const std::optional<int> address = convertEdit(this, EditAddress);
    if (!address)
        return;
    const std::optional<int> timeout = convertEdit(this, EditTimeout);
    if (!timeout)
        return;
    const std::optional<int> tcpPort = convertEdit(this, EditTCPPort);
    if (!tcpPort)
        return;

    auto refuse = [this](const QString& message) { ShowMessageBox(this, message); };
    // The serial choices are checked only for a serial connection; the rules below them hold for
    // both types.
    if (connectionType == ConnectionSerial) {
        if (portName.isEmpty())
            return refuse(GetText(72));
        if (baudRateIndex < 0)
            return refuse(GetText(73));
        if (dataBitsIndex < 0)
            return refuse(GetText(74));
        if (parityIndex < 0)
            return refuse(GetText(75));
        if (stopBitsIndex < 0)
            return refuse(GetText(76));
    }
    if (*address < 1 || *address > 255)
        return refuse(GetText(77));
    if (*timeout < 0)
        return refuse(GetText(78));
    if (connectionType == ConnectionTcp) {
        if (*tcpPort < 1)
            return refuse(GetText(72));
        if (EditTCPAddress->text().size() < 7)
            return refuse(QStringLiteral("IP/URL Invalido"));
    }

    // Starting from the stored settings keeps the fields this dialog does not show.
    ParametersCommunication settings = GetCommunicationSettings();
    setPortName(settings, portName);
    settings.BaudRateIndex = baudRateIndex;
    // The list holds bits per character; the code is that number less five.
    settings.DataBitsCode = dataBitsIndex < 0 ? -1 : ComboDataBits->currentText().toInt() - 5;
    settings.ParitySetting = parityIndex;
    settings.StopBitsCode = stopBitsIndex;
    settings.TimeoutMs = *timeout;
    settings.ModbusAddress = *address;
    settings.ConnectionType = connectionType;
    settings.TcpProtocol = tcpProtocol;
    settings.IpUrl = EditTCPAddress->text().toUtf8();
    settings.TcpPort = *tcpPort;
    SetCommunicationSettings(settings);
    // The dialog is accepted only after the settings are stored; every refusal above leaves it
    // open.
    accept();
}

void TFormConnectionParameters::ButtonCancelClick() {
    reject();
}

void TFormConnectionParameters::ButtonFindInstrumentsClick() {
    // The search starts from where the controls point now.
    ScanTarget target;
    // For a serial connection the target kind keeps ScanTarget's default. TCP protocol index 1 is
    // "Modbus RTU sobre TCP".
    if (ComboConnType->currentIndex() == ConnectionTcp)
        target.kind = ComboTCPProtocol->currentIndex() == 1 ? ScanTarget::Kind::RtuOverTcp
                                                            : ScanTarget::Kind::ModbusTcp;
    target.serialPort = ComboPort->currentData().toString().toStdString();
    target.host = EditTCPAddress->text().toStdString();
    const uint tcpPort = EditTCPPort->text().toUInt();
    // A port above 65535, such as "70000", becomes 0; empty text also gives 0 from toUInt.
    target.tcpPort = static_cast<std::uint16_t>(tcpPort <= 0xFFFF ? tcpPort : 0);
    TFormFindInstruments search(this, target);
    if (RunModalDialog(search) != QDialog::Accepted)
        return;
    // "Use" stored the instrument's settings; the controls would only undo them.
    RecognitionRequested = true;
    // The dialog ends as accepted without ButtonOkClick, so the controls' values are not written
    // over the stored ones.
    done(QDialog::Accepted);
}

void TFormConnectionParameters::RefreshSerialPort() {
    const QStringList present = PresentSerialPortNames();
    ParametersCommunication settings = GetCommunicationSettings();
    // Nothing changes when no port is present or the stored one still is; otherwise the first
    // present port is stored.
    if (present.isEmpty() || SerialPortIsPresent(portNameOf(settings), present))
        return;
    setPortName(settings, present.constFirst());
    SetCommunicationSettings(settings);
}

void TFormConnectionParameters::showEvent(QShowEvent* event) {
    // The window system repeats the show (spontaneously) when the window
    // appears; the settings are loaded once per show.
    if (!event->spontaneous()) {
        FormShow();
        // The new captions take their room before the first paint.
        FitToTexts();
        for (QLayout* layout : findChildren<QLayout*>())
            layout->activate();
    }
    QDialog::showEvent(event);
}

void RefreshSerialPort() {
    // Constructing runs FormCreate but not FormShow. Only the member's settings logic is used, and
    // the dialog is never shown.
    TFormConnectionParameters hidden(nullptr);
    hidden.RefreshSerialPort();
}
