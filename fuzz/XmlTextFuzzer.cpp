// Arbitrary bytes as an XML file: decoding and entity expansion either
// refuse them with a reason or give UTF-8 text no larger than the bound,
// which the parser then reads.
#include "XmlDocumentText.h"
#include "XmlInternalEntities.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC2 ? 2
                                                  : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PreparedXml prepared = prepareXmlText(bytes);
    if (!prepared.ok()) {
        if (prepared.rewritten || !prepared.text.empty())
            std::abort();
        return 0;
    }
    const std::string_view text = prepared.textOf(bytes);
    // Decoding at most quadruples a byte; expansion adds at most the bound.
    if (text.size() > 4 * size + MaxEntityExpansionBytes + 4 || !isUtf8(text))
        std::abort();
    pugi::xml_document document;
    document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    return 0;
}
