/*
 * Holds one file's text and its parsed pugixml document so findings can carry line numbers. load
 * reads and prepares the bytes, records where each line starts, then parses that same text, so
 * node offsets map to lines. resolvePath turns a reader's element path into a node, and the free
 * helpers search nodes and read their text. The line lookups give 1 until a load has succeeded.
 */
#include "XmlSource.h"

#include "XmlDocumentText.h"

#include <QFile>

#include <algorithm>
#include <cstring>

bool XmlSource::load(const QString& fileName, QString* failure, int* failureLine) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("cannot be opened: ") + file.errorString();
        *failureLine = 1;
        return false;
    }
    bytes_ = file.readAll();
    // Decoded and with the document's own entities expanded, as the readers
    // see it; lines are counted in that text.
    const PreparedXml prepared =
        prepareXmlText(std::string_view(bytes_.constData(), static_cast<std::size_t>(bytes_.size())));
    if (!prepared.ok()) {
        *failure = QStringLiteral("cannot be read: ") + QString::fromStdString(prepared.failure);
        *failureLine = std::max(prepared.failureLine, 1);
        return false;
    }
    // With the prepared text stored in bytes_, line starts and parser offsets both refer to the
    // same text.
    if (prepared.rewritten)
        bytes_ = QByteArray::fromStdString(prepared.text);
    // lineStarts_[k] is the offset at which line k + 1 begins; the first line starts at 0.
    lineStarts_.assign(1, 0);
    for (qsizetype i = 0; i < bytes_.size(); ++i) {
        if (bytes_[i] == '\n')
            lineStarts_.push_back(i + 1);
    }
    const pugi::xml_parse_result result =
        document_.load_buffer(bytes_.constData(), static_cast<std::size_t>(bytes_.size()),
                              pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        *failure = QStringLiteral("not well-formed XML: ") + QString::fromUtf8(result.description());
        *failureLine = lineAtOffset(result.offset);
        return false;
    }
    return true;
}

int XmlSource::lineAtOffset(std::ptrdiff_t offset) const {
    if (offset < 0 || lineStarts_.empty())
        return 1;
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    return static_cast<int>(after - lineStarts_.begin());
}

int XmlSource::lineOf(pugi::xml_node node) const {
    return node ? lineAtOffset(node.offset_debug()) : 1;
}

pugi::xml_node XmlSource::resolvePath(const QString& path) const {
    pugi::xml_node node = document_;
    // Steps look like "Registers[2]", with 1-based positions; a "#text" step stops the walk at its
    // parent element.
    for (const QString& step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("#text"))
            break;
        QString name = step;
        int position = 1;
        if (const qsizetype bracket = step.indexOf(QLatin1Char('['));
            bracket > 0 && step.endsWith(QLatin1Char(']'))) {
            name = step.left(bracket);
            // A position that is not a number reads as 0, which never matches, so the walk stops
            // at that step.
            position = step.mid(bracket + 1, step.size() - bracket - 2).toInt();
        }
        const QByteArray wanted = name.toUtf8();
        pugi::xml_node found;
        int seen = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && std::strcmp(child.name(), wanted.constData()) == 0 &&
                ++seen == position) {
                found = child;
                break;
            }
        }
        // An unmatched step stops the walk at the deepest node matched so far.
        if (!found)
            break;
        node = found;
    }
    // When no step matched, the root element is returned in place of the document node.
    return node == document_ ? document_.document_element() : node;
}

pugi::xml_node firstDescendant(pugi::xml_node node, const char* name) {
    if (!node)
        return {};
    // Pre-order search: a child is tested, then its descendants, before the next sibling.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), name) == 0)
            return child;
        if (pugi::xml_node below = firstDescendant(child, name))
            return below;
    }
    return {};
}

pugi::xml_node childNodeAt(pugi::xml_node node, int index) {
    int position = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // Every node type counts toward the index, not only elements.
        if (position++ == index)
            return child;
    }
    return {};
}

int childNodeCount(pugi::xml_node node) {
    int count = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        ++count;
    return count;
}

QString ownText(pugi::xml_node node) {
    QByteArray text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // Only direct text and CDATA children are joined; text inside nested elements is left out.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    return QString::fromUtf8(text);
}

pugi::xml_node elementWithText(pugi::xml_node node, const QString& text) {
    if (!node)
        return {};
    // The first element in document order whose own text equals `text` exactly is returned.
    if (node.type() == pugi::node_element && ownText(node) == text)
        return node;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (pugi::xml_node found = elementWithText(child, text))
            return found;
    }
    return {};
}
