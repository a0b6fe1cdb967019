/*
 * Formats the local time by the user's regional settings and appends header lines to a log,
 * keeping no file open between calls.
 */
#include "consoleaddon/HeaderLogFile.h"

#include "host/com/ComFailure.h"

#include "host/com/WindowsHeaders.h"

namespace relaywatch {

namespace {

// GetDateFormatA and GetTimeFormatA share this signature, so one helper serves both.
std::string formatted(int (*format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int),
    DWORD flags, const SYSTEMTIME& now)
{
    char text[128];
    const int length = format(LOCALE_USER_DEFAULT, flags, &now, nullptr, text, sizeof text);
    // The length counts the closing null: "12:30:00" returns 9 and 8 are kept. Zero means failure
    // and gives an empty text.
    return length > 0 ? std::string(text, static_cast<std::size_t>(length - 1)) : std::string();
}

} // namespace

std::string generalDateNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return formatted(GetDateFormatA, DATE_SHORTDATE, now) + " " + formatted(GetTimeFormatA, 0, now);
}

bool appendHeaderLog(const std::string& path, const std::string& stamp, const std::string& kind,
    const std::string& callsign, const std::string& header, std::string& error)
{
    const std::string line = stamp + "|" + kind + "|" + callsign + "|" + header + "|\r\n";
    // FILE_APPEND_DATA puts each write at the file's end, and others may read the log meanwhile.
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = hresultText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)
        && written == line.size();
    // Read before CloseHandle, which may change the last error.
    if (!ok)
        error = hresultText(HRESULT_FROM_WIN32(GetLastError()));
    CloseHandle(file);
    return ok;
}

} // namespace relaywatch
