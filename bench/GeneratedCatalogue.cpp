/*
 * Builds device descriptions (.kdd) and matching interface layouts (.kid) as XML text and writes
 * them in pairs to a folder. writeGeneratedCatalogue drives the work: for each pair it derives an
 * identifier counting up from 1000, asks deviceFile and interfaceFile for the text and writes both
 * as UTF-8. deviceFile splits the register count into physical and virtual parts; the physical
 * registers cycle through six content patterns by index, and each virtual one concatenates two
 * physical ones. interfaceFile lays the same physical registers out on screens grouped into
 * categories. Both generators must derive the same physical count from the same register total.
 */
#include "GeneratedCatalogue.h"

#include <QDir>
#include <QFile>

namespace {

// Returns one physical register element HR_P<index> at address index, with mnemonic and names also
// built from the index; the extra content depends on index modulo 6, so 270 physical registers
// repeat the six patterns 45 times.
QString physicalRegister(int index) {
    const QString id = QStringLiteral("HR_P%1").arg(index);
    QString xml = QStringLiteral("<Register><PhysicalInformation><UniqueIdentifier>%1</UniqueIdentifier>"
                                 "<Address>%2</Address><Mnemonic>P%2</Mnemonic>"
                                 "<ExpandedName>Parameter %2</ExpandedName>"
                                 "<Description>Generated parameter number %2 of the benchmark model.</Description>"
                                 "</PhysicalInformation>")
                      .arg(id)
                      .arg(index);
    // index % 6 picks the pattern: for example, index 13 gives 1, the switch-selected enumeration,
    // and index 11 gives 5, plain defaults.
    switch (index % 6) {
    case 0: // explicit constraints with a conditional range and a decimal format
        xml += QStringLiteral(
            "<Constraints><Access><Writable><Expression>HR_P0 &lt;&gt; 3</Expression></Writable>"
            "<Displayable><Conditional><If><Condition><Expression>HR_P1 = 1</Expression></Condition>"
            "<Then><Expression>TRUE</Expression></Then><Else><Expression>HR_P2 &gt; 0</Expression></Else>"
            "</If></Conditional></Displayable><Dynamic><Expression>FALSE</Expression></Dynamic></Access>"
            "<Range><LowerLimit><Expression>VALUE &gt;= -1999</Expression></LowerLimit>"
            "<UpperLimit><Expression>VALUE &lt;= 9999</Expression></UpperLimit></Range></Constraints>"
            "<VisualFormatting><TypeConversion><TargetType>int</TargetType></TypeConversion>"
            "<ComplexRepresentation><DecimalFormatting><SimplePotentiation><Exponent>-HR_P0</Exponent>"
            "</SimplePotentiation></DecimalFormatting></ComplexRepresentation>"
            "<AffixAppend><Prefix></Prefix><Suffix> C</Suffix></AffixAppend></VisualFormatting>");
        break;
    case 1: // an enumeration selected by a switch
        xml += QStringLiteral(
            "<Constraints><Access><Displayable><Conditional><Switch><Selector>HR_P1</Selector><Cases>"
            "<Case><Value>0</Value><Statement><Expression>TRUE</Expression></Statement></Case>"
            "<Case><Value>1</Value><Statement><Expression>HR_P2 &lt; 10</Expression></Statement></Case>"
            "</Cases><DefaultCase><Statement><Expression>FALSE</Expression></Statement></DefaultCase>"
            "</Switch></Conditional></Displayable></Access></Constraints>"
            "<VisualFormatting><ComplexRepresentation><Enumeration>"
            "<Entry><Representation>Off</Representation></Entry>"
            "<Entry><Representation>On</Representation></Entry>"
            "<Entry><Value>5</Value><Representation>Automatic</Representation></Entry>"
            "<Entry><Value>9</Value><Representation>Manual</Representation></Entry>"
            "</Enumeration></ComplexRepresentation></VisualFormatting>");
        break;
    case 2: // inherits everything from the register before it
        // This case only occurs at index 2 or above, so index - 2 names an earlier register whose
        // pattern is always 0: HR_P8 inherits from HR_P6.
        xml += QStringLiteral("<SpecialDependency><BaseRegister><UniqueIdentifier>HR_P%1</UniqueIdentifier>"
                              "</BaseRegister></SpecialDependency>")
                   .arg(index - 2);
        break;
    case 3: // a formula and its reverse, with write rules
        xml += QStringLiteral(
            "<SpecialDependency><AfterWriteRules><ModificationDependency><ClearCachedRegisterValues>"
            "<RegistersList><Entry>HR_P0</Entry><Entry>HR_P1</Entry></RegistersList>"
            "</ClearCachedRegisterValues></ModificationDependency></AfterWriteRules>"
            "<BeforeWriteRules><PreWriteValidation><RequestUserConfirmation>"
            "<Message>Changing this parameter restarts the control loop.</Message>"
            "</RequestUserConfirmation></PreWriteValidation></BeforeWriteRules></SpecialDependency>"
            "<VisualFormatting><ValueTransformation><TransformationFormulae><Expression>VALUE * 10"
            "</Expression></TransformationFormulae><ReverseFormulae><Expression>VALUE / 10</Expression>"
            "</ReverseFormulae></ValueTransformation><TypeConversion><TargetType>int</TargetType>"
            "</TypeConversion></VisualFormatting>");
        break;
    case 4: // hexadecimal view, range only
        xml += QStringLiteral("<Constraints><Range><LowerLimit><Expression>VALUE &gt;= 0</Expression></LowerLimit>"
                              "<UpperLimit><Expression>VALUE &lt;= 65535</Expression></UpperLimit></Range>"
                              "</Constraints><VisualFormatting><TypeConversion><TargetType>hexa</TargetType>"
                              "</TypeConversion></VisualFormatting>");
        break;
    default: // defaults everywhere
        break;
    }
    // Every branch leaves the Register element open, so it is closed here.
    return xml + QStringLiteral("</Register>");
}

// Virtual register i concatenates HR_P(2i) and HR_P(2i+1), taken modulo the physical count: with
// 300 registers, HR_V29 uses HR_P58 and HR_P59.
QString virtualRegister(int index, int physicalCount) {
    return QStringLiteral("<Register><VirtualInformation><UniqueIdentifier>HR_V%1</UniqueIdentifier>"
                          "<Mnemonic>V%1</Mnemonic><ExpandedName>Total %1</ExpandedName><Description>Composed"
                          " of two parameters.</Description></VirtualInformation><Composition><Concatenation>"
                          "<Entry>HR_P%2</Entry><Entry>HR_P%3</Entry></Concatenation></Composition></Register>")
        .arg(index)
        .arg((2 * index) % physicalCount)
        .arg((2 * index + 1) % physicalCount);
}

QString deviceFile(int identifier, int registers) {
    // One tenth of the registers, rounded down, are virtual and the rest physical: 300 gives 30
    // virtual and 270 physical.
    const int virtualCount = registers / 10;
    const int physicalCount = registers - virtualCount;
    QString xml;
    // Reserves 900 characters per register (270000 for 300) up front, so the many appends seldom
    // reallocate.
    xml.reserve(registers * 900);
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Device version=\"6\">"
                          "<Identification><DeviceIdentifier>%1</DeviceIdentifier><Version>1</Version>"
                          "<HardwareVersion>2</HardwareVersion><FirmwareVersion>3</FirmwareVersion></Identification>"
                          "<About><ProductName>BENCH%1</ProductName><ComercialName>Bench model %1</ComercialName>"
                          "<Description>Generated for the benchmarks.</Description></About>"
                          "<Protection><DefaultPassword>1234</DefaultPassword></Protection><Registers>"
                          "<PhysicalRegisters>")
               .arg(identifier);
    // Physical registers come first, then the virtual ones, each in its own list element.
    for (int i = 0; i < physicalCount; ++i)
        xml += physicalRegister(i);
    xml += QStringLiteral("</PhysicalRegisters><VirtualRegisters>");
    for (int i = 0; i < virtualCount; ++i)
        xml += virtualRegister(i, physicalCount);
    // The configuration registers name HR_P3 to HR_P8, which exist only when the physical count is
    // at least nine.
    xml += QStringLiteral(
        "</VirtualRegisters><ConfigurationRegisters><IdentificationRegisters>"
        "<DeviceIdentifier>HR_P3</DeviceIdentifier><HardwareVersion>HR_P4</HardwareVersion>"
        "<FirmwareVersion>HR_P5</FirmwareVersion></IdentificationRegisters><CommunicationRegisters>"
        "<Address>HR_P6</Address></CommunicationRegisters><ProtectionRegisters><Autentication>HR_P7"
        "</Autentication><Personalization>HR_P8</Personalization></ProtectionRegisters>"
        "</ConfigurationRegisters></Registers><Communication><SupportedConfiguration><Serial>"
        "<BaudRate><Entry>9600</Entry><Entry>19200</Entry><Entry>115200</Entry></BaudRate>"
        "<DataBits><Entry>8</Entry></DataBits><Parity><Entry>even</Entry><Entry>odd</Entry><Entry>none</Entry>"
        "</Parity><StopBits><Entry>1</Entry><Entry>2</Entry></StopBits></Serial></SupportedConfiguration>"
        "<SupportedProtocols><ModbusRTU><AllowsMultipleWrite>false</AllowsMultipleWrite>"
        "<AllowsMultipleRead>false</AllowsMultipleRead><DefaultWriteCommand>6</DefaultWriteCommand>"
        "<DefaultReadCommand>3</DefaultReadCommand></ModbusRTU></SupportedProtocols><SupportedCommands>"
        "<ModbusRTU><Entry>3</Entry><Entry>6</Entry><Entry>16</Entry><Entry>70</Entry><Entry>71</Entry>"
        "</ModbusRTU></SupportedCommands></Communication></Device>\n");
    return xml;
}

QString interfaceFile(int identifier, int registers) {
    // Recomputes the physical count the same way deviceFile does, so the screens list exactly
    // HR_P0 up to the last physical register.
    const int physicalCount = registers - registers / 10;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Interface version=\"2\">"
                                 "<Identification><Version>1</Version><DeviceIdentification>"
                                 "<DeviceIdentifier>%1</DeviceIdentifier><DeviceVersion>1</DeviceVersion>"
                                 "<DeviceHardwareVersion>2</DeviceHardwareVersion>"
                                 "<DeviceFirmwareVersion>3</DeviceFirmwareVersion></DeviceIdentification>"
                                 "</Identification><Categories>")
                      .arg(identifier);
    const int perScreen = 30;
    // Each screen holds 30 registers and each category three screens: 270 physical registers give
    // screens S0 to S8 in categories C0 to C2.
    for (int first = 0, screen = 0; first < physicalCount; first += perScreen, ++screen) {
        // A category opens on every third screen, starting with the first.
        if (screen % 3 == 0)
            xml += QStringLiteral("<Category><CategoryInformation><UniqueIdentifier>C%1</UniqueIdentifier>"
                                  "<ExpandedName>Category %1</ExpandedName><Description/></CategoryInformation>"
                                  "<Screens>")
                       .arg(screen / 3);
        xml += QStringLiteral("<Screen><ScreenInformation><UniqueIdentifier>S%1</UniqueIdentifier>"
                              "<ExpandedName>Screen %1</ExpandedName><Description/></ScreenInformation><Registers>")
                   .arg(screen);
        // The last screen may be short, since it stops at physicalCount.
        for (int i = first; i < std::min(first + perScreen, physicalCount); ++i)
            xml += QStringLiteral("<R>HR_P%1</R>").arg(i);
        xml += QStringLiteral("</Registers></Screen>");
        // A category closes after its third screen or after the final screen, whichever comes
        // first, so a trailing category of one or two screens is still closed: with 100 physical
        // registers, screen 3 (HR_P90 to HR_P99) opens C1 and closes it.
        const bool lastOfCategory = screen % 3 == 2 || first + perScreen >= physicalCount;
        if (lastOfCategory)
            xml += QStringLiteral("</Screens></Category>");
    }
    xml += QStringLiteral("</Categories><Monitoring><RefreshInterval>1000</RefreshInterval><Registers>");
    // Monitoring always lists HR_P0 to HR_P19, whatever the register count.
    for (int i = 0; i < 20; ++i)
        xml += QStringLiteral("<R>HR_P%1</R>").arg(i);
    return xml + QStringLiteral("</Registers></Monitoring></Interface>\n");
}

// Returns the byte count of the UTF-8 text written, 0 when the file cannot be opened, or the -1
// QFile::write gives on a write error.
qint64 writeFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    return file.write(text.toUtf8());
}

} // namespace

qint64 writeGeneratedCatalogue(const QString& folder, GeneratedCatalogueSize size) {
    // mkpath also creates missing parent folders; its result is not checked, so a folder it cannot
    // create shows up as files that fail to open and add 0 bytes.
    QDir().mkpath(folder);
    qint64 bytes = 0;
    for (int i = 0; i < size.pairs; ++i) {
        // Identifiers start at 1000, so the default 500 pairs give bench_1000 to bench_1499, each
        // written as a .kdd and a .kid.
        const int identifier = 1000 + i;
        const QString stem = QStringLiteral("%1/bench_%2").arg(folder).arg(identifier);
        bytes += writeFile(stem + QStringLiteral(".kdd"), deviceFile(identifier, size.registersPerDevice));
        bytes += writeFile(stem + QStringLiteral(".kid"), interfaceFile(identifier, size.registersPerDevice));
    }
    return bytes;
}
