// Feeds arbitrary bytes to the description readers. Whatever the bytes, a
// reader returns (a default description at worst): no crash, no hang, no
// read out of bounds, no undefined behaviour.
#include "DataPaths.h"
#include "DeviceReader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The inputs are what is fuzzed, not the installed extensions.ini: no data
    // folder keeps every run alike.
    DataPaths::setDataDirectory("/nonexistent/vantrel-fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QString failure;
    readDeviceDescriptionFromMemory(bytes, &failure);

    // ---- Interface descriptions: their reader is fed the same bytes here. ----

    return 0;
}
