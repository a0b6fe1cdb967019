/*
 * Sends one prefixed line to the debugger and to standard error, ignoring failed writes.
 */
#include "windows/Win32ErrorReporter.h"

#include "host/com/WindowsHeaders.h"

namespace relaywatch {

void Win32ErrorReporter::report(const std::string& text)
{
    const std::string line = "rwatch: " + text + "\r\n";
    OutputDebugStringA(line.c_str());
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // GetStdHandle gives null when there is no such handle and INVALID_HANDLE_VALUE on failure.
    if (error && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

} // namespace relaywatch
