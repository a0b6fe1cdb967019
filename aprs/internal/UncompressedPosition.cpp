#include "aprs/internal/PositionForms.h"

#include <algorithm>
#include <cstddef>

namespace relaywatch {

namespace {

constexpr std::size_t kLatitudeBytes = 8; // ddmm.hhN
constexpr std::size_t kLongitudeBytes = 9; // dddmm.hhW
constexpr std::size_t kPositionBytes = kLatitudeBytes + 1 + kLongitudeBytes + 1;

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

char upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The digits that ambiguity may blank, the last first: hundredths, then minutes.
struct Coordinate {
    std::string_view text;
    std::size_t degreeDigits;
    int blanked = 0; // trailing digits given as spaces

    // The positions of the minute digits, the last blanked first.
    std::size_t blankable(int i) const noexcept
    {
        const std::size_t m = degreeDigits; // first minute digit
        const std::size_t order[4] = { m + 4, m + 3, m + 1, m };
        return order[i];
    }

    // Checks the shape and counts the blanks; they must run from the last digit backwards.
    bool read() noexcept
    {
        for (std::size_t i = 0; i < degreeDigits; ++i)
            if (!isDigit(text[i]))
                return false;
        if (text[degreeDigits + 2] != '.')
            return false;
        blanked = 0;
        while (blanked < 4 && text[blankable(blanked)] == ' ')
            ++blanked;
        for (int i = blanked; i < 4; ++i)
            if (!isDigit(text[blankable(i)]))
                return false;
        return true;
    }

    // Degrees with the first `blank` trailing digits taken as 0.
    bool degrees(int blank, int maximum, double& value) const noexcept
    {
        auto digit = [&](std::size_t at) {
            for (int i = 0; i < blank; ++i)
                if (blankable(i) == at)
                    return 0;
            return text[at] - '0';
        };
        int whole = 0;
        for (std::size_t i = 0; i < degreeDigits; ++i)
            whole = whole * 10 + (text[i] - '0');
        const std::size_t m = degreeDigits;
        const int hundredths
            = (digit(m) * 10 + digit(m + 1)) * 100 + digit(m + 3) * 10 + digit(m + 4);
        if (hundredths >= 6000 || whole * 6000 + hundredths > maximum * 6000)
            return false;
        value = whole + hundredths / 6000.0;
        return true;
    }

    // The text with the first `blank` trailing digits as spaces and an upper-case letter.
    void write(int blank, char hemisphere, std::string& out) const
    {
        out.assign(text.data(), text.size() - 1);
        for (int i = 0; i < blank; ++i)
            out[blankable(i)] = ' ';
        out.push_back(hemisphere);
    }
};

} // namespace

bool decodeUncompressedPosition(std::string_view text, AprsPosition& position)
{
    if (text.size() < kPositionBytes)
        return false;
    Coordinate latitude { text.substr(0, kLatitudeBytes), 2 };
    Coordinate longitude { text.substr(kLatitudeBytes + 1, kLongitudeBytes), 3 };
    const char north = upper(latitude.text.back());
    const char east = upper(longitude.text.back());
    if ((north != 'N' && north != 'S') || (east != 'E' && east != 'W'))
        return false;
    if (!latitude.read() || !longitude.read())
        return false;
    // The latitude's ambiguity holds for the longitude too, whether or not its digits are blank.
    const int ambiguity = std::max(latitude.blanked, longitude.blanked);
    double lat = 0, lon = 0;
    if (!latitude.degrees(ambiguity, 90, lat) || !longitude.degrees(ambiguity, 180, lon))
        return false;
    position.latitude = north == 'S' ? -lat : lat;
    position.longitude = east == 'W' ? -lon : lon;
    position.ambiguity = ambiguity;
    position.symbolTable = text[kLatitudeBytes];
    position.symbolCode = text[kPositionBytes - 1];
    latitude.write(ambiguity, north, position.latitudeText);
    longitude.write(ambiguity, east, position.longitudeText);
    return true;
}

} // namespace relaywatch
