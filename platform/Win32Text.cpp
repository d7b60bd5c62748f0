/*
 * Converts between UTF-8, UTF-16 and the ANSI code page with the usual pair of calls, the first
 * measuring the output and the second filling a string of that length. It also turns system error
 * codes into trimmed UTF-8 messages.
 */
#include "Win32Text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace Win32Text {

std::wstring toWide(std::string_view utf8) {
    // Empty input returns at once, since a zero-length conversion call reports failure rather than
    // a length of 0.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

namespace {

std::string narrowed(std::wstring_view wide, UINT codePage) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

} // namespace

std::string toUtf8(std::wstring_view wide) {
    return narrowed(wide, CP_UTF8);
}

std::string utf8ToAnsi(std::string_view utf8) {
    return narrowed(toWide(utf8), CP_ACP);
}

std::string errorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer ? toUtf8(std::wstring_view(buffer, length)) : std::string();
    // The buffer is allocated by FormatMessageW and freed here whether or not text came back.
    LocalFree(buffer);
    // Strips the trailing line break, spaces and full stop, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "system error " + std::to_string(code) : text;
}

} // namespace Win32Text
