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
// (pugixml's defaults): comments, processing instructions and the document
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
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Reading a description failed: the file is unreadable as a whole.
class DescriptionReadError : public std::runtime_error {
public:
    DescriptionReadError(const QString& path, const QString& reason);
    // "path: reason"
    QString message() const { return QString::fromUtf8(what()); }
};

// Parse options of every description document: pugixml's defaults. They
// accept a document type declaration and skip it; no entity declared in it
// is ever expanded (a reference to one stays in the text as written) and no
// external entity is loaded.
inline constexpr unsigned int DescriptionParseOptions = pugi::parse_default;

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

// Equal texts of one document read as one shared QString. Descriptions
// repeat the same expressions, labels and type names over and over, and
// sharing them saves an allocation and its memory per repetition. The pool
// keeps views into the document: clear it before the document goes.
class TextPool {
public:
    // The text as a QString; `stable` tells that `utf8` lies in the document.
    QString text(std::string_view utf8, bool stable);
    void clear() { texts_.clear(); }

private:
    QHash<QByteArrayView, QString> texts_;
};

class DescriptionNode {
public:
    explicit DescriptionNode(pugi::xml_node node) : node_(node) {}
    // No place at all (an empty path).
    DescriptionNode() = default;

    bool exists() const { return !node_.empty(); }
    bool hasChildNodes() const { return !node_.first_child().empty(); }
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
        int position = 0;
        for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling())
            visit(DescriptionNode(child), position++);
    }

    // Element path of this place, e.g. "Device/Registers/Register[2]/Address".
    QString path() const;
    // Raises DescriptionReadError for this place.
    [[noreturn]] void fail(const QString& reason) const;

    // Own text as UTF-8; `buffer` holds it when it has to be assembled.
    std::string_view ownText(std::string& buffer) const;

private:
    DescriptionNode(pugi::xml_node anchor, std::string missingSteps, const char* missingName)
        : anchor_(anchor), missingSteps_(std::move(missingSteps)), missingName_(missingName) {}
    DescriptionNode missingChild(const char* name) const;
    qint32 ownInteger() const;

    pugi::xml_node node_;
    // For a missing place: the nearest existing ancestor, the missing steps
    // below it other than the last (rarely any), and the last step's name.
    pugi::xml_node anchor_;
    std::string missingSteps_;
    const char* missingName_ = nullptr;
};

template <std::size_t N>
std::array<DescriptionNode, N> DescriptionNode::containers(const char* const (&names)[N]) const {
    std::array<pugi::xml_node, N> found{};
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        const char* childName = child.name(); // empty for a text node
        for (std::size_t i = 0; i < N; ++i) {
            if (!found[i] && std::strcmp(childName, names[i]) == 0) {
                found[i] = child;
                break;
            }
        }
    }
    std::array<DescriptionNode, N> result;
    for (std::size_t i = 0; i < N; ++i)
        result[i] = found[i] ? DescriptionNode(found[i]) : missingChild(names[i]);
    return result;
}
