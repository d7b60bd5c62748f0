// An XML file parsed as the description readers parse it (pugixml's default
// options: no comments, no blank text), kept together with its bytes so that
// every node can be told by its line.
#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <vector>

class XmlSource {
public:
    XmlSource() = default;
    XmlSource(const XmlSource&) = delete;
    XmlSource& operator=(const XmlSource&) = delete;

    // False when the file cannot be read or is not XML; `failure` and
    // `failureLine` then say why and where.
    bool load(const QString& fileName, QString* failure, int* failureLine);

    const pugi::xml_document& document() const { return document_; }
    pugi::xml_node root() const { return document_.document_element(); }

    // 1-based line on which the node starts; 1 for a null node.
    int lineOf(pugi::xml_node node) const;
    int lineAtOffset(std::ptrdiff_t offset) const;

    // The node an element path of the readers' messages names
    // ("Device/Registers/PhysicalRegisters/Register[3]/PhysicalInformation/Address",
    // "[k]" counting same-named elements from 1), or its nearest existing
    // ancestor when part of the path is missing.
    pugi::xml_node resolvePath(const QString& path) const;

private:
    QByteArray bytes_;
    std::vector<std::ptrdiff_t> lineStarts_;
    pugi::xml_document document_;
};

// The first element named `name` below `node` in document order (the node
// itself excluded); null when there is none.
pugi::xml_node firstDescendant(pugi::xml_node node, const char* name);

// The n-th (0-based) child node as the readers count list entries:
// elements and non-blank text, not comments.
pugi::xml_node childNodeAt(pugi::xml_node node, int index);
int childNodeCount(pugi::xml_node node);

// An element's own text: its text and CDATA children joined.
QString ownText(pugi::xml_node node);

// The first element at or below `node` whose own text is `text`; null when none.
pugi::xml_node elementWithText(pugi::xml_node node, const QString& text);
