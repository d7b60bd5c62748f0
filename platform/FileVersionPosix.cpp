/*
 * Systems without version resources: every module reads as having none.
 */
#include "FileVersion.h"

namespace FileVersion {

std::optional<Numbers> ofModuleAt(const void*) {
    return std::nullopt;
}

} // namespace FileVersion
