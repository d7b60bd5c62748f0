/*
 * Decodes the bytes to UTF-8, then expands internal entities, returning the rewritten text only
 * when expansion changed something.
 */
#include "XmlDocumentText.h"

#include "XmlInternalEntities.h"
#include "XmlTextEncoding.h"

PreparedXml prepareXmlText(std::string_view bytes) {
    PreparedXml decoded = decodeXmlText(bytes);
    if (!decoded.ok())
        return decoded;
    PreparedXml expanded = expandInternalEntities(decoded.textOf(bytes));
    if (!expanded.ok() || expanded.rewritten)
        return expanded;
    return decoded;
}
