/*
 * Converts between seconds or milliseconds since 1970 and fixed-layout UTC text by plain integer
 * arithmetic. Formatting splits the count into whole days and a remainder, turns the days into a
 * date and prints both. Parsing checks the layout and the digits before it goes the opposite way.
 * The millisecond form builds on the seconds form and replaces its final Z.
 */
#include "standin/UtcTime.h"

#include <cstdio>

namespace relaywatch {

namespace {

// Days since 1970-01-01 for a civil date, and back (Howard Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 2 / 5 = 0, 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    // Division truncates toward zero; the offset makes it round down for negative days, which
    // keeps doe in 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool readNumber(std::string_view text, std::size_t at, std::size_t digits, int& value)
{
    if (at + digits > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Whole units in value and the rest, the rest in [0, unit) also before 1970.
void splitWhole(std::int64_t value, std::int64_t unit, std::int64_t& whole, std::int64_t& rest)
{
    whole = value / unit;
    rest = value % unit;
    // With unit 86400, -1 first gives 0 and -1, then day -1 and 86399: 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += unit;
        --whole;
    }
}

} // namespace

std::string utcTimeText(std::int64_t seconds)
{
    std::int64_t days;
    std::int64_t rest;
    splitWhole(seconds, 86400, days, rest);
    std::int64_t year;
    unsigned month;
    unsigned day;
    civilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ",
        static_cast<long long>(year), month, day, static_cast<int>(rest / 3600),
        static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::int64_t utcTimeFromText(std::string_view text)
{
    int year, month, day, hour, minute, second;
    // The size is tested first, as the indexes up to 19 are valid only after it.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != 'Z')
        return -1;
    if (!readNumber(text, 0, 4, year) || !readNumber(text, 5, 2, month)
        || !readNumber(text, 8, 2, day) || !readNumber(text, 11, 2, hour)
        || !readNumber(text, 14, 2, minute) || !readNumber(text, 17, 2, second))
        return -1;
    // Second 60 is let through for leap seconds and counts the same as second 0 of the next
    // minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return -1;
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
        + hour * 3600 + minute * 60 + second;
}

std::string utcMillisecondText(std::int64_t milliseconds)
{
    std::int64_t seconds;
    std::int64_t rest;
    splitWhole(milliseconds, 1000, seconds, rest);
    std::string text = utcTimeText(seconds); // "...:SSZ"
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(rest));
    text.pop_back();
    text.append(fraction);
    return text;
}

} // namespace relaywatch
