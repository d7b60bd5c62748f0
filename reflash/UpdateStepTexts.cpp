#include "UpdateStepTexts.h"

namespace reflash {

namespace {

// Written with escapes so that the bytes do not depend on the source file's
// encoding: ó, ç and ã.
#ifdef _WIN32
#define REFLASH_O_ACUTE "\xF3"
#define REFLASH_C_CEDILLA "\xE7"
#define REFLASH_A_TILDE "\xE3"
#else
#define REFLASH_O_ACUTE "\xC3\xB3"
#define REFLASH_C_CEDILLA "\xC3\xA7"
#define REFLASH_A_TILDE "\xC3\xA3"
#endif

constexpr const char* Texts[UpdateStepCount] = {
    "Identificando o dipositivo ...",
    "Entrando no modo bootloader ...",
    "Apagando a mem" REFLASH_O_ACUTE "ria ...",
    "Enviando o firmware ...",
    "Atualizando a mem" REFLASH_O_ACUTE "ria ... ",
    "Testando o firmware ...",
    "Entrando no modo aplica" REFLASH_C_CEDILLA REFLASH_A_TILDE "o ...",
};

} // namespace

const char* UpdateStepText(std::uint8_t step) {
    return step < UpdateStepCount ? Texts[step] : "";
}

} // namespace reflash
