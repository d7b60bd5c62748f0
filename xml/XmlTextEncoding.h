// The encodings an XML file may be written in, brought to UTF-8: UTF-8
// (also when declared US-ASCII), UTF-16 and UTF-32 in either byte order
// (told by the byte order mark or by how the first "<" is written),
// ISO-8859-1, ISO-8859-15 and windows-1252, the code page that files
// written on Windows often come in. Names are matched without regard to
// case, with their usual aliases ("latin1", "cp1252", ...).
#pragma once

#include "XmlDocumentText.h"

#include <cstddef>
#include <string_view>

// The bytes as UTF-8 text. UTF-8 input is checked and left as it is (not
// rewritten); any other encoding is rewritten. A failure names the
// encoding, or the first byte that is not text of it with its line.
PreparedXml decodeXmlText(std::string_view bytes);

// The value of the encoding="..." of the XML declaration that opens 8-bit
// text (after a UTF-8 byte order mark); empty when there is none.
std::string_view declaredEncoding(std::string_view text);

// The 1-based line of a byte offset of the text.
int lineOfOffset(std::string_view text, std::size_t offset);
