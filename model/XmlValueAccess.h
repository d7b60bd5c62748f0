// Reading the values of a description file by the kinds its format knows:
// container, optional, child text, element text, integer, boolean and list.
//
// A DescriptionNode is a place in the document that may be missing: a
// container that the file leaves out is entered all the same and reads as
// present and empty, and the place still knows its path, so that an error
// names the element where reading stopped, e.g.
//   "Device/Registers/PhysicalRegisters/entry[3]/PhysicalInformation/Address: not an integer: 'x'"
// (a step carries "[k]" when its parent holds several elements of that name).
//
// Which nodes count. Documents are parsed with DescriptionParseOptions
// (pugixml's defaults) or to the same effect (see below): comments, processing instructions and the document
// type declaration are not nodes, and neither is text made of white space
// only. The child nodes of an element are therefore its elements and its
// non-blank text and CDATA sections, in document order. A comment never
// takes the place of an expected element: the "first child node" skips it and
// a list does not count it as an entry. A stray text section, on the other
// hand, is a node like an element (it has no name, so it never matches one).
//
// The text of an element is its own text: the concatenation of its text and
// CDATA children (so "a<![CDATA[<]]>b" reads "a<b"); elements inside it add
// nothing, so "<E>a<x>b</x>c</E>" reads "ac" and "<E><x>b</x></E>" is empty.
// The text of a text node is the node's value. Texts keep their white space;
// numbers and booleans ignore white space around them.
//
// Documents loaded from files are mostly parsed with
// FastDescriptionParseOptions, which keep an element's first text in the
// element itself rather than in a node of its own: a description is mostly
// such texts, and the parser then makes half the nodes. A DescriptionNode
// shows such a text as the text node it stands for (a child node, a list
// entry, a "#text" step of a path), so the nodes are the same either way.
#pragma once

#include "TextPool.h"

#include <QString>
#include <QtGlobal>

#include <pugixml.hpp>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// Reading a description failed: the file is unreadable as a whole.
class DescriptionReadError : public std::runtime_error {
public:
    DescriptionReadError(const QString& path, const QString& reason);
    // "path: reason"
    QString message() const { return QString::fromUtf8(what()); }
};

// Parse options of every description document: pugixml's defaults. They
// accept a document type declaration and skip it. The entities its internal
// subset declares are expanded before parsing (XmlDocumentText.h); no
// external entity is ever loaded.
inline constexpr unsigned int DescriptionParseOptions = pugi::parse_default;
// The same, with the first text of an element kept in the element (see
// above). Only for documents for which embeddingKeepsTextNodes holds.
inline constexpr unsigned int FastDescriptionParseOptions =
    DescriptionParseOptions | pugi::parse_embed_pcdata;

// Whether a document parsed with FastDescriptionParseOptions shows the same
// nodes as with DescriptionParseOptions. An element's first text that reads
// as nothing at all (a character reference to the character 0, "&#0;") is a
// node of its own in the one and is lost in the other. Such documents, and
// any that hold a zero byte (as all text in UTF-16 or UTF-32 does, where
// such references cannot be searched for byte-wise), are parsed with
// DescriptionParseOptions.
bool embeddingKeepsTextNodes(std::string_view document);

// Statement elements nest (If and Switch hold statements); deeper nesting
// makes the file unreadable, which keeps the readers' recursion bounded.
inline constexpr int MaxStatementDepth = 64;

// A decimal integer with an optional sign and white space around it, in the
// signed 32-bit range; anything else (empty, other characters, hexadecimal,
// too large) gives nothing.
std::optional<qint32> parseDecimalInteger(std::string_view text);
// "true" or "false" in any letter case, or an integer (0 false, else true).
std::optional<bool> parseBoolean(std::string_view text);
// ASCII letters compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Stores a value in a 16-bit field: the low 16 bits are kept (70000 becomes
// 4464, -1 becomes 65535), as an assignment to a 16-bit field would.
inline quint16 toField16(qint32 value) {
    return static_cast<quint16>(value);
}

// Element names compared: names mostly differ in their first letter.
inline bool sameName(const char* a, const char* b) {
    return a[0] == b[0] && (a[0] == '\0' || std::strcmp(a + 1, b + 1) == 0);
}

class DescriptionNode {
public:
    explicit DescriptionNode(pugi::xml_node node) : node_(handleOf(node)) {}
    // No place at all (an empty path).
    DescriptionNode() = default;

    bool exists() const { return node_ != nullptr; }
    bool hasChildNodes() const;
    // Element name, case-sensitive / ASCII case ignored. A text node or a
    // missing place matches no name.
    bool nameIs(const char* name) const;
    bool nameIsIgnoringCase(const char* name) const;

    // container: the named child element, entered whether or not it exists.
    // Names are string literals: a missing place keeps the pointer.
    DescriptionNode container(const char* name) const;
    // The containers of several names found in one pass over the children
    // (the first element of each name, as container() finds it).
    template <std::size_t N> std::array<DescriptionNode, N> containers(const char* const (&names)[N]) const;
    // optional: the named child element, or nothing when it is missing.
    std::optional<DescriptionNode> optional(const char* name) const;
    // The first child node (see above which nodes count), possibly missing.
    DescriptionNode firstChildNode() const;

    // Own text of this node; empty when missing. With a pool, equal texts
    // come out as one shared QString.
    QString text(TextPool* pool = nullptr) const;
    // child text: own text of the named child; empty when it is missing.
    QString childText(const char* name, TextPool* pool = nullptr) const;
    // element text: own text of this node, which must exist and be non-empty.
    QString elementText(TextPool* pool = nullptr) const;
    // integer: child text of the named child read as a decimal integer.
    qint32 integer(const char* name) const;
    // This node's element text read as a decimal integer (list entries).
    qint32 elementInteger() const;
    // boolean: child text of the named child read as a boolean.
    bool boolean(const char* name) const;
    // The integer attribute "version" of this element, which must be there.
    qint32 versionAttribute() const;

    // list: calls visit(entry, position) for every child node in document
    // order, position counting from 0.
    template <class Visit> void forEachEntry(Visit&& visit) const {
        if (!node_ || embeddedText_)
            return;
        int position = 0;
        const pugi::xml_node node = xmlNode();
        if (holdsEmbeddedText(node))
            visit(embeddedTextOf(node_), position++);
        for (pugi::xml_node child = node.first_child(); handleOf(child); child = child.next_sibling())
            visit(DescriptionNode(child), position++);
    }
    // The number of entries forEachEntry visits.
    int entryCount() const;

    // The pugixml node of this place: null for a missing place, and for a
    // text that the parser kept in its element (see above).
    pugi::xml_node xmlNodeOrNull() const { return embeddedText_ ? pugi::xml_node() : xmlNode(); }

    // Element path of this place, e.g. "Device/Registers/Register[2]/Address".
    QString path() const;
    // Raises DescriptionReadError for this place.
    [[noreturn]] void fail(const QString& reason) const;

    // Own text as UTF-8; `buffer` holds it when it has to be assembled.
    std::string_view ownText(std::string& buffer) const;

private:
    // pugixml's node handle is a pointer to the node and nothing else, but
    // even its null test and its copy are calls into the library; a place
    // keeps the bare pointer instead, so that those cost nothing. The
    // document is read many times over, one handle at a time.
    using Handle = pugi::xml_node_struct*;
    static_assert(sizeof(pugi::xml_node) == sizeof(Handle) && std::is_trivially_copyable_v<pugi::xml_node>);
    static Handle handleOf(pugi::xml_node node) { return std::bit_cast<Handle>(node); }
    static pugi::xml_node nodeOf(Handle handle) { return std::bit_cast<pugi::xml_node>(handle); }
    pugi::xml_node xmlNode() const { return nodeOf(node_); }

    DescriptionNode(Handle anchor, bool anchorIsEmbeddedText, std::shared_ptr<const std::string> missingSteps,
                    const char* missingName)
        : anchorIsEmbeddedText_(anchorIsEmbeddedText), anchor_(anchor),
          missingSteps_(std::move(missingSteps)), missingName_(missingName) {}
    // The text that `element` keeps in itself, as a place of its own.
    static DescriptionNode embeddedTextOf(Handle element) {
        DescriptionNode text;
        text.node_ = element;
        text.embeddedText_ = true;
        return text;
    }
    // Whether this node is an element that keeps its first text in itself.
    static bool holdsEmbeddedText(pugi::xml_node node) {
        return node.value()[0] != '\0' && node.type() == pugi::node_element;
    }
    DescriptionNode missingChild(const char* name) const;
    qint32 ownInteger() const;

    Handle node_ = nullptr;
    // The place is the text kept in the element node_, not node_ itself.
    bool embeddedText_ = false;
    // For a missing place: the nearest existing ancestor (perhaps a text
    // kept in its element), the missing steps below it other than the last
    // (rarely any), and the last step's name.
    bool anchorIsEmbeddedText_ = false;
    Handle anchor_ = nullptr;
    std::shared_ptr<const std::string> missingSteps_;
    const char* missingName_ = nullptr;
};

template <std::size_t N>
std::array<DescriptionNode, N> DescriptionNode::containers(const char* const (&names)[N]) const {
    std::array<Handle, N> found{};
    if (node_ && !embeddedText_) {
        std::size_t left = N;
        for (pugi::xml_node child = xmlNode().first_child(); left > 0 && handleOf(child);
             child = child.next_sibling()) {
            const char* childName = child.name(); // empty for a text node
            for (std::size_t i = 0; i < N; ++i) {
                if (!found[i] && sameName(childName, names[i])) {
                    found[i] = handleOf(child);
                    --left;
                    break;
                }
            }
        }
    }
    std::array<DescriptionNode, N> result;
    for (std::size_t i = 0; i < N; ++i)
        result[i] = found[i] ? DescriptionNode(nodeOf(found[i])) : missingChild(names[i]);
    return result;
}
