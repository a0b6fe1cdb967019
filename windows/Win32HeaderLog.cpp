/*
 * Appends text to the log exactly as given, adding no line end, and turns any system error into
 * text for the caller.
 */
#include "windows/Win32HeaderLog.h"

#include "host/com/ComFailure.h"
#include "host/com/WindowsHeaders.h"
#include "windows/Win32ListFileStore.h"

namespace relaywatch {

Win32HeaderLog::Win32HeaderLog(const std::string& folder)
    : m_path(pathInFolder(folder, "rwatch.log"))
{
}

bool Win32HeaderLog::append(const std::string& line, std::string& error)
{
    // Append access puts each write at the file's end without a seek.
    const HANDLE file = CreateFileA(m_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = hresultText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)
        && written == line.size();
    if (!ok)
        error = hresultText(HRESULT_FROM_WIN32(GetLastError()));
    // A failed close counts only after a good write, so an earlier error is not overwritten.
    if (!CloseHandle(file) && ok) {
        error = hresultText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    return ok;
}

} // namespace relaywatch
