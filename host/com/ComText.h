#pragma once

#include "host/com/WindowsHeaders.h"

#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

namespace relaywatch {

// Conversions between the add-on's 8-bit texts and the host's COM values. The add-on's texts
// are bytes in the system's ANSI code page (CP_ACP), the same code page the host uses for
// its own files, so every byte that came from the host goes back unchanged.

// Owns one BSTR and frees it when destroyed.
class ComBstr {
public:
    ComBstr() = default;
    // A BSTR holding bytes converted from the ANSI code page; every byte, NUL included, is
    // kept. Throws std::bad_alloc when the string cannot be allocated.
    explicit ComBstr(std::string_view bytes);
    ComBstr(const ComBstr&) = delete;
    ComBstr& operator=(const ComBstr&) = delete;
    ~ComBstr() { SysFreeString(m_text); }

    BSTR get() const { return m_text; }
    // The place a by-reference argument points to; the callee may replace the string there.
    BSTR* slot() { return &m_text; }
    // Hands the string over to the caller, who frees it.
    BSTR detach() { return std::exchange(m_text, nullptr); }

private:
    BSTR m_text = nullptr;
};

// The bytes of text in the ANSI code page, all of its length (a null BSTR is empty).
// Characters that code page lacks come back as its default character.
std::string bytesFromBstr(BSTR text);

// VARIANT_BOOL's true is all bits set (-1), false is 0; any non-zero value reads as true.
inline VARIANT_BOOL toVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}
inline bool fromVariantBool(VARIANT_BOOL value)
{
    return value != VARIANT_FALSE;
}

} // namespace relaywatch
