#pragma once

#include "host/com/WindowsHeaders.h"

#include <oaidl.h>

#include <string>

namespace relaywatch {

// The system's text for hr followed by its code in hexadecimal ("Unknown name. (0x80020006)");
// the code alone when the system has no text for it.
std::string hresultText(HRESULT hr);

// Throws HostCallFailed with member and the HRESULT's text; for an exception raised by the
// host (DISP_E_EXCEPTION) its own description, source and code come first.
// Frees the strings held by exception.
[[noreturn]] void throwHostCallFailed(
    const std::string& member, HRESULT hr, EXCEPINFO* exception = nullptr);

} // namespace relaywatch
