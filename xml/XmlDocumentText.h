// What an XML parser is given of a file: its bytes brought to UTF-8 from the
// encoding the file is written in, with the general entities that the
// document's own internal subset declares expanded. Every reader of the
// program's XML files (descriptions, interface descriptions, language
// files, the updater's texts, the description linter) goes through it, so
// that a file reads the same everywhere.
//
// A document already in UTF-8 that declares no entity of its own is left as
// it is (only checked), so the common case costs one pass over the bytes and
// no copy.
#pragma once

#include <string>
#include <string_view>

struct PreparedXml {
    // Why the document cannot be read (an encoding that is not decoded,
    // bytes that are not text of the encoding, an entity that may not or
    // cannot be expanded); empty when it can be parsed.
    std::string failure;
    // The line of the file the failure lies on; 0 when it has none.
    int failureLine = 0;
    // Whether `text` holds the document to parse; otherwise the original
    // bytes are exactly that.
    bool rewritten = false;
    std::string text;

    bool ok() const { return failure.empty(); }
    // The text to give the parser, as UTF-8 (pugi::encoding_utf8).
    std::string_view textOf(std::string_view original) const { return rewritten ? text : original; }
};

PreparedXml prepareXmlText(std::string_view bytes);
