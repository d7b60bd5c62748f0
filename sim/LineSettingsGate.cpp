/*
 * Parses and prints "BAUD,PARITY,STOP" line settings, reads the settings a client has put on a
 * terminal, and compares instrument and client settings into a LineVerdict. parseLineSettings
 * splits the text on commas, matches the parity word case-insensitively and checks the ranges.
 * observeLineSettings takes the rate from CustomBaudRate and the rest from termios flags.
 * judgeLine is a pure comparison.
 */
#include "LineSettingsGate.h"

#include "CustomBaudRate.h"

#include <cctype>
#include <charconv>
#include <map>
#include <vector>

#include <termios.h>

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> fields(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The <= lets a trailing comma yield an empty last field: "19200,none," gives three parts, and
    // wholeNumber rejects the empty one.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        parts.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return parts;
}

std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<LineSettings> parseLineSettings(const std::string& text, std::string& error) {
    static const std::map<std::string, LineParity> parities = {
        {"none", LineParity::None}, {"n", LineParity::None},  {"even", LineParity::Even},
        {"e", LineParity::Even},    {"odd", LineParity::Odd}, {"o", LineParity::Odd},
        {"mark", LineParity::Mark}, {"m", LineParity::Mark},  {"space", LineParity::Space},
        {"s", LineParity::Space},
    };
    const std::vector<std::string> parts = fields(text);
    // The error text is set before any check, so every failure returns with it; success clears it.
    error = "\"" + text + "\" is not BAUD,PARITY,STOP (for example 19200,none,1)";
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int> baud = wholeNumber(parts[0]);
    const auto parity = parities.find(lowered(parts[1]));
    const std::optional<int> stop = wholeNumber(parts[2]);
    // For example, "38400,O,2" passes as 38400, Odd, 2; a baud rate below 50 or above 4000000, or
    // 3 stop bits, is rejected.
    if (!baud || *baud < 50 || *baud > 4000000 || parity == parities.end() || !stop ||
        (*stop != 1 && *stop != 2))
        return std::nullopt;
    error.clear();
    return LineSettings{*baud, parity->second, *stop};
}

std::string lineSettingsText(const LineSettings& settings) {
    // Indexed in the order of LineParity's members; the data bits are always printed as 8, so
    // {19200, Even, 1} gives "19200 8E1".
    static const char letters[] = {'N', 'E', 'O', 'M', 'S'};
    return std::to_string(settings.baudRate) + " 8" + letters[static_cast<int>(settings.parity)] +
           std::to_string(settings.stopBits);
}

std::optional<LineSettings> observeLineSettings(int terminalFd) {
    termios attributes{};
    if (::tcgetattr(terminalFd, &attributes) != 0)
        return std::nullopt;
    // The kernel keeps the exact rate also for rates without a constant.
    const int rate = CustomBaudRate::current(terminalFd);
    if (rate <= 0)
        return std::nullopt;
    LineSettings settings;
    settings.baudRate = rate;
    settings.stopBits = (attributes.c_cflag & CSTOPB) ? 2 : 1;
    const bool odd = (attributes.c_cflag & PARODD) != 0;
#ifdef CMSPAR
    const bool constant = (attributes.c_cflag & CMSPAR) != 0;
#else
    const bool constant = false;
#endif
    // Without INPCK the parity reads as None whatever PARODD says; with CMSPAR, PARODD chooses
    // Mark over Space.
    if (!(attributes.c_iflag & INPCK))
        settings.parity = LineParity::None;
    else if (constant)
        settings.parity = odd ? LineParity::Mark : LineParity::Space;
    else
        settings.parity = odd ? LineParity::Odd : LineParity::Even;
    return settings;
}

LineVerdict judgeLine(const LineSettings& instrument, const LineSettings& client) {
    // The baud rate is checked first, so a different rate is Garbled even when the parity also
    // differs.
    if (instrument.baudRate != client.baudRate)
        return LineVerdict::Garbled;
    return instrument == client ? LineVerdict::Carried : LineVerdict::Silent;
}
