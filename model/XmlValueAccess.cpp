/*
 * Reads typed values out of a pugixml tree for the description readers, and throws
 * DescriptionReadError with an element path when a required value is missing or malformed. A
 * DescriptionNode is one of three things: a node, a text kept inside its element, or a missing
 * place, which is remembered as an anchor node plus the names asked for beneath it. Because of
 * this, a chain of lookups can go on past an absent child and still report the full path when a
 * value is finally demanded.
 */
#include "XmlValueAccess.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

bool isTextNode(pugi::xml_node node) {
    const pugi::xml_node_type type = node.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Quoted text for an error message, shortened when long.
QString quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), shown)));
    if (text.size() > shown)
        result += QStringLiteral("...");
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

// One step of an element path: the element's name, with its 1-based
// position among same-named siblings when it has any.
QString stepOf(pugi::xml_node node) {
    // Only element siblings with the same name are counted: the second of three Register elements
    // gives Register[2], while a lone one gives just its name.
    if (isTextNode(node))
        return QStringLiteral("#text");
    const char* name = node.name();
    const pugi::xml_node parent = node.parent();
    int position = 0;
    int sameNamed = 0;
    for (pugi::xml_node sibling = parent.first_child(); sibling; sibling = sibling.next_sibling()) {
        if (sibling.type() != pugi::node_element || std::strcmp(sibling.name(), name) != 0)
            continue;
        ++sameNamed;
        if (sibling == node)
            position = sameNamed;
    }
    QString step = QString::fromUtf8(name);
    if (sameNamed > 1)
        step += QLatin1Char('[') + QString::number(position) + QLatin1Char(']');
    return step;
}

QString pathOf(pugi::xml_node node) {
    QStringList steps;
    // The walk stops at the document node, so a path begins with the root element's name.
    for (; node && node.type() != pugi::node_document; node = node.parent())
        steps.prepend(stepOf(node));
    return steps.join(QLatin1Char('/'));
}

} // namespace

DescriptionReadError::DescriptionReadError(const QString& path, const QString& reason)
    : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString()) {}

std::optional<qint32> parseDecimalInteger(std::string_view text) {
    // The first-digit check turns away an empty text, a lone sign and whitespace after the sign
    // before from_chars is asked.
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Any character after the digits fails the whole text, for example "12a".
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr std::uint64_t largestPositive = std::numeric_limits<qint32>::max();
    // The digits are read as an unsigned 64-bit value so that -2147483648 passes: the limit is
    // 2147483647, one more when negative. A bare 2147483648 fails, and digits beyond 64 bits
    // already fail in from_chars.
    if (magnitude > largestPositive + (negative ? 1 : 0))
        return std::nullopt;
    const qint64 value = negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
    return static_cast<qint32>(value);
}

std::optional<bool> parseBoolean(std::string_view text) {
    const std::string_view word = trimmed(text);
    // After trimming, the words are matched without regard to ASCII case, and any integer also
    // counts, zero as false, so " 2 " gives true.
    if (equalsIgnoringCase(word, "true"))
        return true;
    if (equalsIgnoringCase(word, "false"))
        return false;
    if (const std::optional<qint32> number = parseDecimalInteger(word))
        return *number != 0;
    return std::nullopt;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool DescriptionNode::hasChildNodes() const {
    if (!node_ || embeddedText_)
        return false;
    const pugi::xml_node node = xmlNode();
    // A text kept inside the element counts as a child of that element, as does a first child that
    // has a handle.
    return holdsEmbeddedText(node) || handleOf(node.first_child());
}

int DescriptionNode::entryCount() const {
    int count = 0;
    forEachEntry([&count](const DescriptionNode&, int) { ++count; });
    return count;
}

bool DescriptionNode::nameIs(const char* name) const {
    // Only an element has a name among the nodes a description has; the
    // type is asked only of a match, to make sure.
    if (!node_ || embeddedText_)
        return false;
    const pugi::xml_node node = xmlNode();
    return sameName(node.name(), name) && node.type() == pugi::node_element;
}

bool DescriptionNode::nameIsIgnoringCase(const char* name) const {
    if (!node_ || embeddedText_)
        return false;
    const pugi::xml_node node = xmlNode();
    const char* own = node.name();
    if (asciiLower(own[0]) != asciiLower(name[0])) // most names that differ do so at once
        return false;
    // Mostly written as expected.
    return (sameName(own, name) || equalsIgnoringCase(own, name)) && node.type() == pugi::node_element;
}

DescriptionNode DescriptionNode::missingChild(const char* name) const {
    // When this node exists, or this is the first missing step, the result keeps this place as its
    // anchor together with the name asked for. Deeper steps fold the previous name into a shared
    // string of steps: asking for a, then b, then c below an existing node gives the steps "a/b"
    // and the name "c".
    if (node_ || !missingName_)
        return DescriptionNode(node_, embeddedText_, nullptr, name);
    auto steps = std::make_shared<const std::string>(missingSteps_ ? *missingSteps_ + '/' + missingName_
                                                                   : std::string(missingName_));
    return DescriptionNode(anchor_, anchorIsEmbeddedText_, std::move(steps), name);
}

DescriptionNode DescriptionNode::container(const char* name) const {
    // An element gives its named child. A text, a missing place or an absent child gives a missing
    // place instead, so that a later failure names the whole path.
    if (node_ && !embeddedText_)
        if (const pugi::xml_node child = xmlNode().child(name); handleOf(child))
            return DescriptionNode(child);
    return missingChild(name);
}

std::optional<DescriptionNode> DescriptionNode::optional(const char* name) const {
    if (node_ && !embeddedText_)
        if (const pugi::xml_node child = xmlNode().child(name); handleOf(child))
            return DescriptionNode(child);
    return std::nullopt;
}

DescriptionNode DescriptionNode::firstChildNode() const {
    if (node_ && !embeddedText_) {
        const pugi::xml_node node = xmlNode();
        // A text kept in the element comes before the element's real children; when there is
        // neither, the missing place is named "*".
        if (holdsEmbeddedText(node))
            return embeddedTextOf(node_);
        if (const pugi::xml_node child = node.first_child(); handleOf(child))
            return DescriptionNode(child);
    }
    return missingChild("*");
}

// A text node gives its value at once. An element joins its text children in order and skips its
// other children, so text "a", a child element, then text "b" give "ab". The buffer is written
// only when there are two pieces or more, so a single piece is never copied.
std::string_view DescriptionNode::ownText(std::string& buffer) const {
    if (!node_)
        return {};
    const pugi::xml_node node = xmlNode();
    if (embeddedText_)
        return node.value();
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata)
        return node.value();
    // The first piece may be kept in the element itself (never empty then).
    std::string_view single;
    int pieces = 0;
    if (type == pugi::node_element)
        if (const char* embedded = node.value(); embedded[0] != '\0') {
            single = embedded;
            pieces = 1;
        }
    for (pugi::xml_node child = node.first_child(); handleOf(child); child = child.next_sibling()) {
        if (!isTextNode(child))
            continue;
        if (pieces == 0) {
            single = child.value();
        } else {
            if (pieces == 1)
                buffer.assign(single);
            buffer += child.value();
        }
        ++pieces;
    }
    return pieces <= 1 ? single : std::string_view(buffer);
}

// Gives false when the raw document holds a zero byte, or a numeric character reference whose
// value wrapped to 32 bits is zero, such as "&#0;" or "&#x100000000;". An empty document gives
// true.
bool embeddingKeepsTextNodes(std::string_view document) {
    if (document.empty())
        return true;
    if (std::memchr(document.data(), '\0', document.size()))
        return false;
    // Character references are decoded as the parser does, the number
    // wrapping around in 32 bits; one that is not closed by ";" stays text.
    const char* const end = document.data() + document.size();
    for (const char* at = document.data();
         (at = static_cast<const char*>(std::memchr(at, '&', static_cast<std::size_t>(end - at)))); ++at) {
        const char* digit = at + 1;
        if (digit == end || *digit != '#')
            continue;
        ++digit;
        // Only a lowercase x marks a hexadecimal reference, but the OR with a space lowercases
        // letters, so hex digits are accepted in either case.
        const bool hexadecimal = digit != end && *digit == 'x';
        if (hexadecimal)
            ++digit;
        std::uint32_t value = 0;
        int digits = 0;
        for (; digit != end; ++digit, ++digits) {
            const char c = *digit;
            if (c >= '0' && c <= '9')
                value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(c - '0');
            else if (hexadecimal && (c | ' ') >= 'a' && (c | ' ') <= 'f')
                value = value * 16 + static_cast<std::uint32_t>((c | ' ') - 'a' + 10);
            else
                break;
        }
        if (digit != end && *digit == ';' && digits > 0 && value == 0)
            return false;
    }
    return true;
}

namespace {

QString textFrom(std::string_view own, TextPool* pool) {
    if (pool)
        return pool->text(own);
    return QString::fromUtf8(own.data(), static_cast<qsizetype>(own.size()));
}

} // namespace

QString DescriptionNode::text(TextPool* pool) const {
    std::string buffer;
    return textFrom(ownText(buffer), pool);
}

QString DescriptionNode::childText(const char* name, TextPool* pool) const {
    return container(name).text(pool);
}

QString DescriptionNode::elementText(TextPool* pool) const {
    // A missing or empty entry throws with its path, while text gives an empty string for such a
    // place.
    if (!exists())
        fail(QStringLiteral("missing"));
    std::string buffer;
    const std::string_view own = ownText(buffer);
    if (own.empty())
        fail(QStringLiteral("empty"));
    return textFrom(own, pool);
}

qint32 DescriptionNode::ownInteger() const {
    if (!exists())
        fail(QStringLiteral("missing"));
    std::string buffer;
    const std::string_view own = ownText(buffer);
    // A missing place and a non-integer throw with different reasons, and the bad text is quoted
    // and cut to 40 bytes plus "...".
    if (const std::optional<qint32> value = parseDecimalInteger(own))
        return *value;
    fail(QStringLiteral("not an integer: ") + quoted(own));
}

qint32 DescriptionNode::integer(const char* name) const {
    return container(name).ownInteger();
}

qint32 DescriptionNode::elementInteger() const {
    return ownInteger();
}

bool DescriptionNode::boolean(const char* name) const {
    const DescriptionNode place = container(name);
    if (!place.exists())
        place.fail(QStringLiteral("missing"));
    std::string buffer;
    const std::string_view own = place.ownText(buffer);
    if (const std::optional<bool> value = parseBoolean(own))
        return *value;
    place.fail(QStringLiteral("not a boolean: ") + quoted(own));
}

qint32 DescriptionNode::versionAttribute() const {
    // A text has no attributes, also one kept in its element.
    const pugi::xml_attribute attribute =
        embeddedText_ ? pugi::xml_attribute() : xmlNode().attribute("version");
    // The value is parsed as parseDecimalInteger does, so surrounding whitespace and a sign are
    // accepted.
    if (!attribute)
        fail(QStringLiteral("no attribute 'version'"));
    if (const std::optional<qint32> value = parseDecimalInteger(attribute.value()))
        return *value;
    fail(QStringLiteral("attribute 'version' is not an integer: ") + quoted(attribute.value()));
}

QString DescriptionNode::path() const {
    // An existing node gives its own path. A missing place joins the anchor's path, "#text" for a
    // text kept in its element, the stored steps and the last name asked for. For example, Version
    // asked of a missing Identification below the root "Interface" gives
    // "Interface/Identification/Version".
    if (node_)
        return embeddedText_ ? pathOf(xmlNode()) + QStringLiteral("/#text") : pathOf(xmlNode());
    QStringList steps;
    if (const QString anchorPath = pathOf(nodeOf(anchor_)); !anchorPath.isEmpty())
        steps.append(anchorPath);
    if (anchorIsEmbeddedText_)
        steps.append(QStringLiteral("#text"));
    if (missingSteps_)
        steps.append(QString::fromStdString(*missingSteps_));
    if (missingName_)
        steps.append(QString::fromUtf8(missingName_));
    return steps.join(QLatin1Char('/'));
}

void DescriptionNode::fail(const QString& reason) const {
    throw DescriptionReadError(path(), reason);
}
