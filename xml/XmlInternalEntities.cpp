/*
 * Expands the general entities that a document declares in its internal DTD subset, so the parser
 * receives their replacement text in place. Prolog walks the leading processing instructions and
 * comments up to <!DOCTYPE and collects the entity declarations of the subset, along with where
 * the body starts. Expansion then copies the body and replaces each declared reference
 * recursively. It refuses external entities, self-reference, nesting past MaxEntityNesting, and
 * growth past the size limit. expandInternalEntities ties the two together; it leaves the document
 * untouched when it finds no subset or no general entity, and on failure it returns the message
 * with the line of the reference.
 */
#include "XmlInternalEntities.h"

#include "XmlTextEncoding.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The four whitespace characters of XML.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Any byte of 0x80 or above counts, so multi-byte UTF-8 names pass. Start characters get no
// separate test, so a digit or '-' is accepted at the start.
bool isNameCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == ':' || c == '-' || c == '.';
}

// The five predefined entities are always left for the parser, even if the subset declares them.
bool isPredefined(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

// value is the literal exactly as written, with no references resolved; external marks a SYSTEM or
// PUBLIC declaration, which has no value.
struct Entity {
    std::string value;
    bool external = false;
};
using Entities = std::map<std::string, Entity, std::less<>>;

// For example, "foo" gives "&foo;", for use in failure messages.
std::string quoted(std::string_view name) {
    return "&" + std::string(name) + ";";
}

// Reads the prolog and the internal subset of the document type
// declaration. A prolog it does not understand is left to the parser, which
// reports it; the document is then not rewritten.
class Prolog {
public:
    explicit Prolog(std::string_view text) : text_(text) {}

    // True when the document has an internal subset; `entities` then holds
    // its general entities (the first declaration of a name binds) and
    // `bodyStart` the offset after the document type declaration.
    bool read(Entities& entities, std::size_t& bodyStart) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            at_ = 3;
        // Only whitespace, processing instructions and comments may come before the doctype.
        // Anything else, such as the root element, means there is no internal subset to read.
        for (;;) {
            skipSpaces();
            if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<!DOCTYPE")) {
                at_ += 9;
                break;
            } else {
                return false;
            }
        }
        // The name and an external identifier, up to the internal subset.
        while (at_ < text_.size() && text_[at_] != '[' && text_[at_] != '>') {
            if (!skipQuotedOrCharacter())
                return false;
        }
        // A '>' here is a doctype with no internal subset, so there is nothing to expand.
        if (at_ >= text_.size() || text_[at_] == '>')
            return false;
        ++at_;
        if (!readInternalSubset(entities))
            return false;
        skipSpaces();
        if (at_ >= text_.size() || text_[at_] != '>')
            return false;
        // The body starts right after the '>' that closes the doctype; everything before it is
        // copied unchanged.
        bodyStart = at_ + 1;
        return true;
    }

private:
    bool startsWith(std::string_view prefix) const { return text_.substr(at_, prefix.size()) == prefix; }
    void skipSpaces() {
        while (at_ < text_.size() && isSpace(text_[at_]))
            ++at_;
    }
    bool skipPast(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos)
            return false;
        at_ = found + end.size();
        return true;
    }
    // One character, or a whole quoted literal.
    bool skipQuotedOrCharacter() {
        // Callers check at_ < size before calling. An unterminated literal makes the whole prolog
        // unreadable.
        const char c = text_[at_];
        if (c != '"' && c != '\'') {
            ++at_;
            return true;
        }
        const std::size_t close = text_.find(c, at_ + 1);
        if (close == std::string_view::npos)
            return false;
        at_ = close + 1;
        return true;
    }
    // Moves past the closing '>' of a declaration, stepping over quoted literals that may contain
    // '>'.
    bool skipDeclaration() {
        while (at_ < text_.size() && text_[at_] != '>')
            if (!skipQuotedOrCharacter())
                return false;
        if (at_ >= text_.size())
            return false;
        ++at_;
        return true;
    }
    // May return an empty name when no name character follows.
    std::string_view readName() {
        const std::size_t start = at_;
        while (at_ < text_.size() && isNameCharacter(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }

    bool readInternalSubset(Entities& entities) {
        for (;;) {
            skipSpaces();
            if (at_ >= text_.size())
                return false;
            if (text_[at_] == ']') {
                ++at_;
                return true;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (text_[at_] == '%') {
                if (!skipPast(";"))
                    return false;
            } else if (startsWith("<!ENTITY") && at_ + 8 < text_.size() && isSpace(text_[at_ + 8])) {
                at_ += 8;
                if (!readEntity(entities))
                    return false;
            } else if (startsWith("<!")) {
                if (!skipDeclaration())
                    return false;
            } else {
                return false;
            }
        }
    }

    bool readEntity(Entities& entities) {
        skipSpaces();
        bool parameter = false;
        // A parameter entity ("<!ENTITY % p ...") is parsed so that the scan moves past it, but it
        // is not recorded.
        if (at_ < text_.size() && text_[at_] == '%') {
            parameter = true;
            ++at_;
            skipSpaces();
        }
        const std::string_view name = readName();
        skipSpaces();
        if (name.empty() || at_ >= text_.size())
            return false;
        Entity entity;
        const char quote = text_[at_];
        // The literal is kept raw; references inside it are resolved only when it is expanded.
        if (quote == '"' || quote == '\'') {
            const std::size_t close = text_.find(quote, at_ + 1);
            if (close == std::string_view::npos)
                return false;
            entity.value = std::string(text_.substr(at_ + 1, close - at_ - 1));
            at_ = close + 1;
        } else if (startsWith("SYSTEM") || startsWith("PUBLIC")) {
            entity.external = true;
        } else {
            return false;
        }
        // The rest of the declaration, such as an NDATA part, is skipped up to '>'.
        if (!skipDeclaration())
            return false;
        // The first declaration binds: with <!ENTITY a "1"><!ENTITY a "2">, &a; expands to 1.
        if (!parameter && entities.find(name) == entities.end())
            entities.emplace(std::string(name), std::move(entity));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

class Expansion {
public:
    // limit is the largest allowed size of the whole output string, prolog included.
    Expansion(const Entities& entities, std::size_t limit) : entities_(entities), limit_(limit) {}

    // `base`: the offset of a fragment of the document itself, so that a
    // failure can name the line of the reference that led to it; npos for
    // replacement texts.
    bool expand(std::string_view fragment, std::string& out, std::size_t base = std::string_view::npos) {
        std::size_t i = 0;
        while (i < fragment.size()) {
            // Plain text up to the next '&' or '<' is copied in one piece.
            const std::size_t next = fragment.find_first_of("&<", i);
            const std::size_t stop = next == std::string_view::npos ? fragment.size() : next;
            out.append(fragment.substr(i, stop - i));
            i = stop;
            if (i >= fragment.size())
                break;
            // Markup is copied so that an '&' in comments, CDATA and processing instructions stays
            // as written. Tags are copied a '<' at a time, so references inside attribute values
            // are still expanded.
            if (fragment[i] == '<') {
                i = copyMarkup(fragment, i, out);
                continue;
            }
            std::size_t end = i + 1;
            while (end < fragment.size() && isNameCharacter(fragment[end]))
                ++end;
            const std::string_view name = fragment.substr(i + 1, end - i - 1);
            // "&#65;" has an empty name because '#' is no name character, so only the '&' is
            // copied and "#65;" follows as plain text. "&lt;" and a lone '&' are handled the same
            // way.
            if (name.empty() || end >= fragment.size() || fragment[end] != ';' || isPredefined(name)) {
                out += '&'; // a character reference, a predefined entity or a lone "&": the parser's
                ++i;
                continue;
            }
            const auto entity = entities_.find(name);
            // A reference to an undeclared name is copied as written and left for the parser to
            // judge.
            if (entity == entities_.end()) {
                out.append(fragment.substr(i, end + 1 - i));
            } else if (!expandEntity(name, entity->second, out)) {
                if (base != std::string_view::npos)
                    failureOffset_ = base + i;
                return false;
            }
            // Checked after each reference, so a runaway expansion stops at once and does not
            // first fill memory.
            if (out.size() > limit_) {
                if (base != std::string_view::npos)
                    failureOffset_ = base + i;
                return tooLarge();
            }
            i = end + 1;
        }
        // Catches growth from the last piece of plain text, after the final reference.
        if (out.size() > limit_)
            return tooLarge();
        return true;
    }

    const std::string& failure() const { return failure_; }
    std::size_t failureOffset() const { return failureOffset_; }

private:
    // Comments, CDATA sections and processing instructions are copied as
    // they stand; any other "<" is copied alone.
    static std::size_t copyMarkup(std::string_view fragment, std::size_t at, std::string& out) {
        std::string_view end;
        if (fragment.substr(at, 4) == "<!--")
            end = "-->";
        else if (fragment.substr(at, 9) == "<![CDATA[")
            end = "]]>";
        else if (fragment.substr(at, 2) == "<?")
            end = "?>";
        if (end.empty()) {
            out += '<';
            return at + 1;
        }
        // An unterminated comment, CDATA section or processing instruction copies the rest of the
        // fragment.
        const std::size_t found = fragment.find(end, at + 2);
        const std::size_t stop = found == std::string_view::npos ? fragment.size() : found + end.size();
        out.append(fragment.substr(at, stop - at));
        return stop;
    }

    bool expandEntity(std::string_view name, const Entity& entity, std::string& out) {
        // The value of an external entity is never loaded; any reference to one fails.
        if (entity.external) {
            failure_ = "the entity " + quoted(name) + " is declared as an external file, which is never read";
            return false;
        }
        // active_ holds the chain of names being expanded, so a→b→a is caught when a comes up the
        // second time.
        if (std::find(active_.begin(), active_.end(), name) != active_.end()) {
            failure_ = "the entity " + quoted(name) + " refers to itself";
            return false;
        }
        if (static_cast<int>(active_.size()) >= MaxEntityNesting) {
            failure_ = "the entities nest deeper than " + std::to_string(MaxEntityNesting) + " levels";
            return false;
        }
        // The name is pushed only for the time of its own expansion, so the same entity may be
        // used again side by side, as in "&a;&a;".
        active_.push_back(name);
        const bool expanded = expand(entity.value, out);
        active_.pop_back();
        return expanded;
    }

    // The first failure message is kept. The text names MaxEntityExpansionBytes in MiB, although
    // the limit also counts the input size.
    bool tooLarge() {
        if (failure_.empty())
            failure_ = "its entities expand to more than " +
                       std::to_string(MaxEntityExpansionBytes / (1024 * 1024)) + " MiB; the file is refused";
        return false;
    }

    // A reference to the caller's map, which must outlive the expansion; the names in active_
    // point into the map or into the document.
    const Entities& entities_;
    const std::size_t limit_;
    std::vector<std::string_view> active_;
    std::string failure_;
    std::size_t failureOffset_ = std::string_view::npos;
};

} // namespace

PreparedXml expandInternalEntities(std::string_view text) {
    // Only a document type declaration can declare entities, and only before
    // the root element: most documents are done with after a few bytes.
    PreparedXml result;
    Entities entities;
    std::size_t bodyStart = 0;
    // No doctype subset, a prolog that cannot be read, or only parameter entities: the result is
    // neither rewritten nor failed, and the parser gets the text as it is.
    if (!Prolog(text).read(entities, bodyStart) || entities.empty())
        return result;

    result.rewritten = true;
    result.text.reserve(text.size());
    // The prolog, doctype included, is copied unchanged, so the parser still sees the
    // declarations.
    result.text.append(text.substr(0, bodyStart));
    // The output may exceed the input by at most MaxEntityExpansionBytes; for a 1000-byte file the
    // limit is 1000 + MaxEntityExpansionBytes.
    Expansion expansion(entities, text.size() + MaxEntityExpansionBytes);
    // bodyStart as base turns offsets in the body into offsets in the whole document, for the line
    // number.
    if (!expansion.expand(text.substr(bodyStart), result.text, bodyStart)) {
        result.failure = expansion.failure();
        if (expansion.failureOffset() != std::string_view::npos) {
            result.failureLine = lineOfOffset(text, expansion.failureOffset());
            result.failure += " (line " + std::to_string(result.failureLine) + ")";
        }
        // On failure the partial text is freed and rewritten is cleared; callers see !ok() through
        // failure.
        result.rewritten = false;
        result.text.clear();
        result.text.shrink_to_fit();
    }
    return result;
}
