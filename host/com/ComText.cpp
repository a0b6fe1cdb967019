#include "host/com/ComText.h"

#include "host/com/WindowsHeaders.h"

#include <climits>
#include <new>

namespace relaywatch {

ComBstr::ComBstr(std::string_view bytes)
{
    if (bytes.size() > INT_MAX)
        throw std::bad_alloc();
    const int length = static_cast<int>(bytes.size());
    // Every ANSI byte gives at most one UTF-16 unit, so the length is an upper bound.
    m_text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!m_text)
        throw std::bad_alloc();
    const int written
        = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, m_text, length);
    // A double-byte code page gives fewer units than bytes: shorten to what was written.
    if (written != length && !SysReAllocStringLen(&m_text, m_text, static_cast<UINT>(written)))
        throw std::bad_alloc();
}

std::string bytesFromBstr(BSTR text)
{
    const UINT units = SysStringLen(text);
    if (units == 0)
        return {};
    const int length = static_cast<int>(units);
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

} // namespace relaywatch
