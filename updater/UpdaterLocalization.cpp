/*
 * Supplies the updater's texts as one key-to-text map: a built-in English set, and a loader that
 * lays one language's texts from an XML file over that set. The loader reads the whole file,
 * passes it through prepareXmlText, and parses the resulting text with pugixml. It then walks the
 * elements under the document element, falling back for each key from the requested language to
 * the fallback language and then to the built-in text. Every read, decode or parse failure gives
 * nothing, so the caller can use BuiltInLocalization instead.
 */
#include "UpdaterLocalization.h"

#include "XmlDocumentText.h"

#include <QFile>

#include <pugixml.hpp>

// A fresh map is built on every call, so callers may change their copy; std::map orders the
// entries by key whatever order they are listed in.
LocalizationTable BuiltInLocalization() {
    return {
        {QStringLiteral("application"), QStringLiteral("application")},
        {QStringLiteral("box_check_automatically"), QStringLiteral("Search updates automatically")},
        {QStringLiteral("button_check_updates"), QStringLiteral("Check Updates")},
        {QStringLiteral("button_close"), QStringLiteral("Close")},
        {QStringLiteral("new_exe_available"),
         QStringLiteral("There is a new application update. The updater will foward you to the KELDA website "
                        "for the manual update.")},
        {QStringLiteral("new_update_available"),
         QStringLiteral(
             "New update available. Do you wish to be taken to the updater? Your modifications will "
             "be lost. You can deactivate the automatic updates from there and from the menu item "
             "\"about\" in the main application.")},
        {QStringLiteral("remove_readonly_error1"),
         QStringLiteral(
             "There is an invalid file in the installation folders. It is recommended to perform the "
             "update through the application installer. The updater may misbehave.")},
        {QStringLiteral("remove_readonly_error2"),
         QStringLiteral(
             "It was not possible to do alterations in one of the files from the installation. It is "
             "recommended to perform the update through the application installer. The updater may "
             "misbehave.")},
        {QStringLiteral("remove_readonly_error3"),
         QStringLiteral("Unexpected end of folder. It is recommended to perform the update through the "
                        "application installer. The updater may misbehave.")},
        {QStringLiteral("terminate_process_fail"),
         QStringLiteral("Could not terminate all the application processes.")},
        {QStringLiteral("update_success"),
         QStringLiteral("Update terminated successfully. The application will be restarted.")},
        {QStringLiteral("wrong_parameters"), QStringLiteral("Wrong parameters")},
        {QStringLiteral("window_title"), QStringLiteral("KELDA Updater")},
    };
}

std::optional<LocalizationTable> LoadLocalizationFile(const QString& path, const QString& languageCode) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    // A read that stopped partway would leave a truncated document, so any device error after
    // readAll counts as unreadable.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    // These views own nothing: content and prepared must stay alive until load_buffer returns, and
    // pugixml's load_buffer copies the bytes it parses.
    const std::string_view original(content.constData(), static_cast<std::size_t>(content.size()));
    const PreparedXml prepared = prepareXmlText(original);
    if (!prepared.ok())
        return std::nullopt;
    const std::string_view text = prepared.textOf(original);
    pugi::xml_document document;
    // Default parsing: comments are dropped.
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    // A buffer that parses but has no element, such as one holding only a comment, has no keys and
    // is refused.
    const pugi::xml_node root = document.document_element();
    if (!root)
        return std::nullopt;

    // A language the file does not know (or a text it lacks) reads in
    // English, from the file or built in, never as a blank caption.
    const QByteArray language = languageCode.toUtf8();
    const LocalizationTable english = BuiltInLocalization();
    // Starting from the whole built-in set keeps its keys that the file lacks; keys found only in
    // the file are added.
    LocalizationTable table = english;
    for (const pugi::xml_node key : root.children()) {
        if (key.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(key.name());
        // A missing child element gives an empty pugixml node whose text reads as an empty string,
        // so a missing element and an empty one both fall through to the next source.
        QString text = QString::fromUtf8(key.child(language.constData()).text().get());
        if (text.isEmpty())
            text = QString::fromUtf8(key.child(FallbackLanguageCode).text().get());
        // For example, with language "PTBR" and a key holding only an "ES" child, both lookups are
        // empty and "button_close" becomes "Close". A key unknown to the built-in set stays empty.
        if (text.isEmpty()) {
            const auto builtIn = english.find(name);
            text = builtIn != english.end() ? builtIn->second : QString();
        }
        // When the file repeats an element name, the later element's text replaces the earlier
        // one.
        table[name] = text;
    }
    return table;
}
