/*
 * Formats dates and times through the user's regional settings, using the 8-bit Windows calls. For
 * a general date the short date pattern is fetched, its year widened and the result handed back to
 * Windows, then the time is joined on. No state is kept, so a changed regional setting counts from
 * the next call.
 */
#include "windows/Win32Clock.h"

#include "host/com/WindowsHeaders.h"

namespace relaywatch {

namespace {

std::string localeText(LCTYPE item)
{
    char text[128];
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, sizeof text);
    // The returned length counts the terminating null, hence the minus one; 0 means failure and
    // gives an empty string.
    return length > 0 ? std::string(text, static_cast<std::size_t>(length - 1)) : std::string();
}

} // namespace

std::string withWholeYear(std::string pattern)
{
    // Runs of 'y' outside quoted text become "yyyy".
    std::string result;
    bool quoted = false;
    // Each branch advances i itself, because a run of 'y' is consumed whole: "dd.MM.yy" becomes
    // "dd.MM.yyyy", and a lone "y" becomes "yyyy" too.
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            result += c;
            ++i;
        } else if (c == 'y' && !quoted) {
            while (i < pattern.size() && pattern[i] == 'y')
                ++i;
            result += "yyyy";
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

LocalTime Win32Clock::now()
{
    SYSTEMTIME time;
    GetLocalTime(&time);
    return { time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond };
}

std::string Win32Clock::generalDate(const LocalTime& when)
{
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(when.year);
    time.wMonth = static_cast<WORD>(when.month);
    time.wDay = static_cast<WORD>(when.day);
    time.wHour = static_cast<WORD>(when.hour);
    time.wMinute = static_cast<WORD>(when.minute);
    time.wSecond = static_cast<WORD>(when.second);
    const std::string datePattern = withWholeYear(localeText(LOCALE_SSHORTDATE));
    char date[128];
    char clock[128];
    // With no pattern, null makes Windows use its own short date. A call that fails returns 0 and
    // leaves its half empty, with the space still there.
    const int dateLength = GetDateFormatA(LOCALE_USER_DEFAULT, 0, &time,
        datePattern.empty() ? nullptr : datePattern.c_str(), date, sizeof date);
    const int clockLength
        = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock);
    return std::string(date, dateLength > 0 ? static_cast<std::size_t>(dateLength - 1) : 0) + " "
        + std::string(clock, clockLength > 0 ? static_cast<std::size_t>(clockLength - 1) : 0);
}

} // namespace relaywatch
