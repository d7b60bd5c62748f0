/*
 * Reads and writes the INI configuration files through SimpleIni. ParseConfigurationText turns the
 * DEVICE numbers and the REGISTERS keys into a ConfigurationFileContent. ConfigurationFileWriter
 * loads an existing file, replaces those two sections and saves the whole text through QSaveFile;
 * nothing reaches the disk before Commit. Call BeginRegisters before WriteRegister, or keys from
 * the old file stay beside the new ones. Reading and writing share one notion of a number: what
 * StoredConfigurationValue writes, ConfigurationInteger reads back as the same 32-bit value.
 */
#include "ConfigurationFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <SimpleIni.h>

#include <charconv>
#include <string>

namespace {

// Section names of the file. CSimpleIniA compares section and key names without regard to case, so
// "[device]" is read the same way.
constexpr const char* DeviceSection = "DEVICE";
constexpr const char* RegistersSection = "REGISTERS";

// The number of a key, or -1 when it is absent or not a 32-bit integer.
qint64 fileInteger(const CSimpleIniA& ini, const char* section, const char* key) {
    // The null default tells an absent key from an empty value. An empty value then fails
    // ConfigurationInteger and also reads as -1, and a stored -1 reads the same as an absent key.
    const char* text = ini.GetValue(section, key, nullptr);
    if (!text)
        return -1;
    const std::optional<qint32> value = ConfigurationInteger(text);
    return value ? *value : -1;
}

// Reads the file into the parser. False when it cannot be opened or the
// parser gives up on it.
bool loadIni(const QString& fileName, CSimpleIniA& ini) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // SimpleIni reports errors as negative results; zero and positive results count as loaded.
    return ini.LoadData(content.constData(), static_cast<std::size_t>(content.size())) >= 0;
}

void setKey(CSimpleIniA& ini, const char* section, const QByteArray& key, qint64 value) {
    // The decimal text of the value, for example -1 gives "-1". SetValue adds the key, or replaces
    // the value of a key whose name matches without regard to case.
    const std::string text = std::to_string(value);
    if (ini.SetValue(section, key.constData(), text.c_str()) < 0)
        throw ConfigurationFileError(QStringLiteral("not enough memory for the configuration file"));
}

// The writer separates sections by two empty lines; configuration files
// have their sections one after the other. Values and comments are single
// lines, so three line breaks in a row occur only at such a gap.
std::string withoutSectionGaps(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Example: "x=1\n\n\n[B]" becomes "x=1\n[B]". Four breaks in a row give two, because after
        // the first three only one is left.
        if (text.compare(i, 3, "\n\n\n") == 0) {
            result += '\n';
            i += 3;
        } else {
            result += text[i++];
        }
    }
    return result;
}

} // namespace

std::optional<qint32> ConfigurationInteger(std::string_view text) {
    // Blanks are trimmed from both ends first, so " 42\r\n" reads as 42.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // std::from_chars accepts a leading '-' but not a '+', so one '+' is dropped here. A lone "+"
    // or "++1" is then refused by the next test.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    qint32 value = 0;
    // Base 10. A value beyond the qint32 range gives result_out_of_range, and trailing characters
    // leave stop short of the end, so "2147483648" and "12abc" both give nullopt.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || stop != text.data() + text.size())
        return std::nullopt;
    return value;
}

qint32 StoredConfigurationValue(qint64 value) {
    // Keeps the low 32 bits and reads them as signed. For example, 4294967295 (0xFFFFFFFF) gives
    // -1, and 0x100000005 gives 5.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value)));
}

ConfigurationFileContent ParseConfigurationText(const QByteArray& text) {
    ConfigurationFileContent content;
    CSimpleIniA ini;
    // On a load error the default content is returned: every number -1 and both lists empty.
    if (ini.LoadData(text.constData(), static_cast<std::size_t>(text.size())) < 0)
        return content;

    content.DeviceIdentifier = fileInteger(ini, DeviceSection, "ID");
    content.FirmwareVersion = fileInteger(ini, DeviceSection, "FIRMWARE");
    content.HardwareVersion = fileInteger(ini, DeviceSection, "HARDWARE");
    content.Version = fileInteger(ini, DeviceSection, "VERSION");

    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(RegistersSection, keys);
    // GetAllKeys does not give file order; sorting by LoadOrder restores it. Registers[i] and
    // Values[i] are appended together, so their indices always match.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    content.Registers.reserve(static_cast<qsizetype>(keys.size()));
    content.Values.reserve(static_cast<qsizetype>(keys.size()));
    for (const CSimpleIniA::Entry& key : keys) {
        // Each key becomes a new RegisterIdentification that carries only its name, whether or not
        // a register of that name exists.
        content.Registers.append(
            std::make_shared<RegisterIdentification>(RegisterIdentification{QString::fromUtf8(key.pItem)}));
        content.Values.append(fileInteger(ini, RegistersSection, key.pItem));
    }
    return content;
}

ConfigurationFileContent ReadConfigurationFile(const QString& fileName, bool* readable) {
    QFile file(fileName);
    const bool opened = file.open(QIODevice::ReadOnly);
    // A file that cannot be opened, or that fails while being read, parses as nothing and sets
    // readable to false.
    const QByteArray text = opened ? file.readAll() : QByteArray();
    const bool read = opened && file.error() == QFileDevice::NoError;
    if (readable)
        *readable = read;
    return read ? ParseConfigurationText(text) : ConfigurationFileContent{};
}

struct ConfigurationFileWriter::Content {
    CSimpleIniA ini;
};

ConfigurationFileWriter::ConfigurationFileWriter(const QString& fileName)
    : fileName_(fileName), content_(std::make_unique<Content>()) {
    // Without spaces the writer puts out "key=value" rather than "key = value".
    content_->ini.SetSpaces(false);
    const QFileInfo info(fileName);
    // A missing file starts out empty. An existing file that cannot be loaded throws here, so
    // Commit never saves over sections it could not take in.
    if (info.exists() && !loadIni(fileName, content_->ini))
        throw ConfigurationFileError(
            QStringLiteral("The file \"%1\" cannot be read, so its other sections could not be kept")
                .arg(fileName));
}

ConfigurationFileWriter::~ConfigurationFileWriter() = default;

void ConfigurationFileWriter::WriteDevice(const DeviceIdentification& identification) {
    CSimpleIniA& ini = content_->ini;
    // The whole section is deleted first, so any key other than the four below disappears.
    ini.Delete(DeviceSection, nullptr);
    setKey(ini, DeviceSection, "ID", identification.DeviceIdentifier);
    setKey(ini, DeviceSection, "FIRMWARE", identification.FirmwareVersion);
    setKey(ini, DeviceSection, "HARDWARE", identification.HardwareVersion);
    setKey(ini, DeviceSection, "VERSION", identification.Version);
}

void ConfigurationFileWriter::BeginRegisters() {
    content_->ini.Delete(RegistersSection, nullptr);
}

void ConfigurationFileWriter::WriteRegister(const QString& uniqueIdentifier, qint64 value) {
    // A key without a name could not be read back as a register.
    if (uniqueIdentifier.isEmpty())
        return;
    // The value is narrowed before it is stored, so 4294967295 is written as -1.
    setKey(content_->ini, RegistersSection, uniqueIdentifier.toUtf8(), StoredConfigurationValue(value));
}

void ConfigurationFileWriter::Commit() {
    std::string saved;
    // Save renders the whole INI text into the string; a negative result is reported as lack of
    // memory.
    if (content_->ini.Save(saved) < 0)
        throw ConfigurationFileError(QStringLiteral("not enough memory for the configuration file"));
    const std::string text = withoutSectionGaps(saved);

    // A file the user made read-only stays as it is, although the rename
    // below would replace it.
    const QFileInfo info(fileName_);
    // Checked before QSaveFile because its rename would otherwise replace a read-only file.
    if (info.exists() && !info.isWritable())
        throw ConfigurationFileError(QStringLiteral("The file \"%1\" is read-only").arg(fileName_));

    // QSaveFile writes to a temporary file; the target is replaced only by commit().
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly))
        throw ConfigurationFileError(
            QStringLiteral("The file \"%1\" cannot be written (%2)").arg(fileName_, file.errorString()));
    const auto size = static_cast<qint64>(text.size());
    // On a short write, the reason is taken before cancelWriting. No commit follows, so the
    // original file stays.
    if (file.write(text.data(), size) != size) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw ConfigurationFileError(
            QStringLiteral("The file \"%1\" cannot be written (%2)").arg(fileName_, reason));
    }
    // A failing commit leaves the original file in place and reports the cause.
    if (!file.commit())
        throw ConfigurationFileError(
            QStringLiteral("The file \"%1\" cannot be written (%2)").arg(fileName_, file.errorString()));
}
