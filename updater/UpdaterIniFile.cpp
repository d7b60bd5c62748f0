/*
 * Reads and writes single INI values with SimpleIni, loading the whole existing file first so that
 * a write keeps all other sections and keys; a missing file counts as empty, while one that cannot
 * be read or parsed stops the write.
 */
#include "UpdaterIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <SimpleIni.h>

#include <string>

namespace {

// Returns false when the file exists but cannot be read.
bool loadIni(const QString& path, CSimpleIniA& ini) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // A missing file is not an error, but content that SimpleIni cannot parse is.
    return ini.LoadData(content.constData(), static_cast<std::size_t>(content.size())) >= 0;
}

} // namespace

QString ReadIniValue(const QString& path, const char* section, const char* key, const QString& defaultValue) {
    CSimpleIniA ini;
    if (!loadIni(path, ini))
        return defaultValue;
    const char* value = ini.GetValue(section, key, nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

bool WriteIniValues(const QString& path, const std::vector<IniValue>& values) {
    CSimpleIniA ini;
    // Without spaces, values are saved as "KEY=value" rather than "KEY = value".
    ini.SetSpaces(false);
    // A file that is there but unreadable is not replaced by one holding only
    // the new values.
    if (!loadIni(path, ini))
        return false;
    for (const IniValue& value : values)
        if (ini.SetValue(value.Section, value.Key, value.Value.toUtf8().constData()) < 0)
            return false;
    std::string content;
    if (ini.Save(content) < 0)
        return false;

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(content.data(), static_cast<qint64>(content.size())) ==
               static_cast<qint64>(content.size()) &&
           file.commit();
}

bool WriteIniValue(const QString& path, const char* section, const char* key, const QString& value) {
    return WriteIniValues(path, {{section, key, value}});
}
