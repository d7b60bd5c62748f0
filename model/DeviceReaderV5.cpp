// The reader of version 5 descriptions: the current format without a font
// name, without before-write rules (neither read nor inherited), and with
// the older parity words.
#include "DeviceReader.h"
#include "DeviceReaderParts.h"

Device readDeviceV5(const pugi::xml_node& root) {
    CurrentFormatDialect dialect;
    dialect.readsSpecialFontName = false;
    dialect.readsBeforeWriteRules = false;
    dialect.parityWords = ParityWords::Older;
    return readCurrentFormat(DescriptionNode(root), dialect);
}
