/*
 * Turns failed COM calls into HostCallFailed exceptions with readable text. throwHostCallFailed
 * puts the member's name and the host's own details in front, and hresultText supplies the
 * system's wording and the code.
 */
#include "host/com/ComFailure.h"

#include "host/HostErrors.h"
#include "host/com/ComText.h"

#include "host/com/WindowsHeaders.h"

#include <cstdio>

namespace relaywatch {

std::string hresultText(HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));

    char* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in message, hence
    // the cast; LocalFree releases it and accepts null.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length && message ? std::string(message, length) : std::string();
    LocalFree(message);
    // System messages end in a line break, which would separate the text from the code appended to
    // it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string(code) : text + " (" + code + ")";
}

void throwHostCallFailed(const std::string& member, HRESULT hr, EXCEPINFO* exception)
{
    std::string text = member + ": ";
    // Description "Busy" and source "Host" for member "Map" give "Map: Busy [Host] " before the
    // code's text. With scode 0, hr stays DISP_E_EXCEPTION.
    if (hr == DISP_E_EXCEPTION && exception) {
        // A host that defers filling the exception in asks for it to be filled now.
        if (exception->pfnDeferredFillIn)
            exception->pfnDeferredFillIn(exception);
        const std::string description = bytesFromBstr(exception->bstrDescription);
        const std::string source = bytesFromBstr(exception->bstrSource);
        if (!description.empty())
            text += description + " ";
        if (!source.empty())
            text += "[" + source + "] ";
        // The host's own code says more than "Exception occurred".
        if (exception->scode)
            hr = exception->scode;
    }
    // The strings are freed whatever hr is, and the structure is emptied so that a later cleanup
    // cannot free them twice.
    if (exception) {
        SysFreeString(exception->bstrDescription);
        SysFreeString(exception->bstrSource);
        SysFreeString(exception->bstrHelpFile);
        *exception = EXCEPINFO {};
    }
    throw HostCallFailed(text + hresultText(hr));
}

} // namespace relaywatch
