// The general entities that a document declares in its own internal subset
// (<!DOCTYPE Device [ <!ENTITY deg "°"> ]>), expanded wherever the document
// refers to them (&deg;), in text and in attribute values, and again inside
// the replacement texts. Comments, CDATA sections and processing
// instructions are left as written; so are the predefined entities and
// character references, which the parser reads, and references to entities
// the document does not declare.
//
// An entity declared as external (SYSTEM or PUBLIC) is never fetched: a
// reference to one makes the document unreadable. So does an entity that
// refers to itself, and an expansion that would add more than
// MaxEntityExpansionBytes (a few nested entities can otherwise multiply a
// small file into gigabytes).
#pragma once

#include "XmlDocumentText.h"

#include <cstddef>
#include <string_view>

inline constexpr std::size_t MaxEntityExpansionBytes = 8 * 1024 * 1024;
inline constexpr int MaxEntityNesting = 32;

// `text` is UTF-8. Not rewritten when the document declares no general
// entity of its own.
PreparedXml expandInternalEntities(std::string_view text);
