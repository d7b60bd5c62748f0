#include "Translation.h"

#include "DataPaths.h"
#include "LanguageFile.h"
#include "Settings.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Identifiers are positions, so the texts sit in a vector at identifier - 1.
struct LanguageTable {
    std::vector<QString> texts;
    QHash<QString, StringsList::String> identifiers; // text -> lowest identifier
};

std::array<LanguageTable, LanguageCount> tables;

// Description texts are looked up in these languages; the last one wins.
constexpr int SearchedLanguages = 4;

bool isLanguage(int language) {
    return language >= 0 && language < LanguageCount;
}

LanguageTable tableOf(const QStringList& texts) {
    LanguageTable table;
    table.texts.assign(texts.begin(), texts.end());
    table.identifiers.reserve(texts.size());
    // In identifier order, so that a text held by several entries keeps its
    // lowest identifier. The empty text (padding) names nothing.
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (!texts[i].isEmpty() && !table.identifiers.contains(texts[i]))
            table.identifiers.insert(texts[i], static_cast<StringsList::String>(i + 1));
    return table;
}

} // namespace

QStringList listLanguageFiles(const QString& folder) {
    QDir directory(folder);
    QStringList names = directory.entryList({QStringLiteral("*.ksl")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::sort(names.begin(), names.end(), [](const QString& left, const QString& right) {
        const int ignoringCase = left.compare(right, Qt::CaseInsensitive);
        return ignoringCase != 0 ? ignoringCase < 0 : left < right;
    });
    QStringList paths;
    for (const QString& name : names)
        paths << directory.filePath(name);
    return paths;
}

void LoadLanguages() {
    QStringList folders;
    for (const std::filesystem::path& folder : DataPaths::dataFolders("strings"))
        folders.append(QString::fromStdU16String(folder.u16string()));
    LoadLanguages(folders);
}

void LoadLanguages(const QString& folder) {
    LoadLanguages(QStringList{folder});
}

void LoadLanguages(const QStringList& folders) {
    tables = {};
    QStringList fileNames;
    for (const QString& folder : folders)
        fileNames += listLanguageFiles(folder);
    for (const QString& fileName : std::as_const(fileNames)) {
        std::optional<LanguageFile> file = readLanguageFileAt(fileName);
        if (file && isLanguage(file->Language))
            tables[static_cast<std::size_t>(file->Language)] = tableOf(file->Texts);
    }
}

QString GetText(StringsList::String identifier) {
    // A language without a file of its own (the updater stores 2 to 4), or a
    // file that lacks a text, must not leave captions and messages blank.
    for (const int language : {GetLanguage(), FallbackLanguage, 0}) {
        QString text = GetTextIn(identifier, language);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString GetTextIn(StringsList::String identifier, int language) {
    if (identifier <= 0 || !isLanguage(language))
        return {};
    const std::vector<QString>& texts = tables[static_cast<std::size_t>(language)].texts;
    if (static_cast<std::size_t>(identifier) > texts.size())
        return {};
    return texts[static_cast<std::size_t>(identifier) - 1];
}

StringsList::String FindTextIdentifier(const QString& text) {
    StringsList::String found = StringsList::NoText;
    for (int language = 0; language < SearchedLanguages; ++language) {
        const auto& identifiers = tables[static_cast<std::size_t>(language)].identifiers;
        if (auto entry = identifiers.constFind(text); entry != identifiers.constEnd())
            found = entry.value();
    }
    return found;
}

QString TranslateKnownText(const QString& text) {
    const StringsList::String identifier = FindTextIdentifier(text);
    return identifier != StringsList::NoText ? GetText(identifier) : text;
}

QString TranslateKnownTextToBase(const QString& text) {
    const StringsList::String identifier = FindTextIdentifier(text);
    return identifier != StringsList::NoText ? GetTextIn(identifier, 0) : text;
}
