/*
 * Turns the bytes of a language file into a LanguageFile. prepareXmlText first checks and prepares
 * the text, pugixml parses the result as UTF-8, and then the document element's "language"
 * attribute and its text-only child elements become the language number and the list of entries.
 * readLanguageFileAt only reads the whole file and passes the bytes on, so a file that cannot be
 * opened gives nothing, just as a malformed one does.
 */
#include "LanguageFile.h"

#include "XmlDocumentText.h"

#include <QFile>

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

namespace {

// Accepts surrounding spaces or tabs and one leading '+'. For example, " +3 " gives 3. An empty
// text, "3a" (from_chars stops before the end) or a number outside int range gives nothing.
std::optional<int> parseInteger(const char* text) {
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end != begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 10);
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The element's text when its content is only text, else nothing.
std::optional<QString> entryText(const pugi::xml_node& element) {
    // An element with no children leaves text empty and still returns a value, not nothing. This
    // is how <s/> keeps its position as an entry.
    QByteArray text;
    for (const pugi::xml_node& child : element.children()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            text += child.value();
            break;
        case pugi::node_comment:
        case pugi::node_pi:
            break;
        // A nested element, or any other kind of node, means the whole element is not an entry.
        default:
            return std::nullopt;
        }
    }
    return QString::fromUtf8(text);
}

} // namespace

std::optional<LanguageFile> readLanguageFile(const QByteArray& content) {
    const std::string_view original(content.constData(), static_cast<std::size_t>(content.size()));
    const PreparedXml prepared = prepareXmlText(original);
    if (!prepared.ok())
        return std::nullopt;
    const std::string_view text = prepared.textOf(original);
    pugi::xml_document document;
    // A single whitespace-only text such as <s> </s> is kept: it is the text.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // The text is already prepared, so pugixml is told it is UTF-8 rather than left to detect the
    // encoding itself.
    if (!document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8))
        return std::nullopt;
    const pugi::xml_node root = document.document_element();
    // When there is no document element, pugixml gives a null node with an empty name, and that
    // also fails this comparison.
    if (std::strcmp(root.name(), "Strings") != 0)
        return std::nullopt;
    const pugi::xml_attribute languageAttribute = root.attribute("language");
    if (!languageAttribute)
        return std::nullopt;
    const std::optional<int> language = parseInteger(languageAttribute.value());
    if (!language)
        return std::nullopt;

    LanguageFile file;
    file.Language = *language;
    // Only element children reach entryText. An index in Texts counts only accepted entries, so a
    // skipped element shifts no identifier.
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::optional<QString> text = entryText(child))
            file.Texts << *text;
    }
    return file;
}

std::optional<LanguageFile> readLanguageFileAt(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readLanguageFile(file.readAll());
}
