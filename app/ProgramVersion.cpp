#include "ProgramVersion.h"

#include <QStringList>

#include <array>

namespace {

// Set by the build from the project's version, padded to four numbers.
constexpr std::array<unsigned, 4> FileVersion{VANTREL_FILE_VERSION};

} // namespace

QString ProgramVersionText() {
    QStringList parts;
    for (unsigned part : FileVersion)
        parts << QString::number(part & 0xFFFFu);
    return parts.join(QLatin1Char('.'));
}
