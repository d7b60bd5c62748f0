#include "UpdateStepTexts.h"

#include <SystemText.h>

#include <array>
#include <string>

namespace reflash {

namespace {

// Written with escapes so that the bytes do not depend on the source file's
// encoding: UTF-8 for ó, ç and ã. The host reads them in the system's code
// page.
constexpr const char* Utf8Texts[UpdateStepCount] = {
    "Identificando o dipositivo ...",
    "Entrando no modo bootloader ...",
    "Apagando a mem\xC3\xB3ria ...",
    "Enviando o firmware ...",
    "Atualizando a mem\xC3\xB3ria ... ",
    "Testando o firmware ...",
    "Entrando no modo aplica\xC3\xA7\xC3\xA3o ...",
};

} // namespace

const char* UpdateStepText(std::uint8_t step) {
    static const std::array<std::string, UpdateStepCount> texts = [] {
        std::array<std::string, UpdateStepCount> converted;
        for (std::size_t i = 0; i < converted.size(); ++i)
            converted[i] = SystemText::fromUtf8(Utf8Texts[i]);
        return converted;
    }();
    return step < UpdateStepCount ? texts[step].c_str() : "";
}

} // namespace reflash
