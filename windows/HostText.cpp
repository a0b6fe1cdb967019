/*
 * Converts between the system's ANSI code page and UTF-16, each way with two calls: the first
 * measures, the second fills a string of that size.
 */
#include "windows/HostText.h"

#include <windows.h>

namespace relaywatch {

std::wstring hostTextToWide(const std::string& bytes)
{
    // A zero length makes the platform call fail, so empty text returns early.
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

std::string wideToHostText(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // Given an explicit size, the call counts no terminator.
    const int length
        = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace relaywatch
