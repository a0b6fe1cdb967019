#include "aprs/internal/PositionForms.h"

#include <cstddef>

namespace relaywatch {

namespace {

// Table, 8 base-91 bytes and the symbol code. The course/speed and type bytes that follow are
// often cut off by senders; the position does not need them.
constexpr std::size_t kCompressedBytes = 10;

// Four base-91 digits ('!' is 0, '{' is 90); false on a byte outside them.
bool base91(std::string_view digits, long& value) noexcept
{
    value = 0;
    for (const char c : digits) {
        if (c < '!' || c > '{')
            return false;
        value = value * 91 + (c - '!');
    }
    return true;
}

bool isCompressedTable(char c) noexcept
{
    return c == '/' || c == '\\' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'j');
}

} // namespace

bool decodeCompressedPosition(std::string_view text, AprsPosition& position)
{
    if (text.size() < kCompressedBytes || !isCompressedTable(text[0]))
        return false;
    long y = 0, x = 0;
    if (!base91(text.substr(1, 4), y) || !base91(text.substr(5, 4), x))
        return false;
    const double latitude = 90.0 - y / 380926.0;
    const double longitude = -180.0 + x / 190463.0;
    if (latitude < -90.0 || longitude > 180.0)
        return false;
    position.latitude = latitude;
    position.longitude = longitude;
    position.ambiguity = 0;
    // a-j stand for the overlay digits 0-9, which cannot be sent as base-91 tables.
    position.symbolTable = text[0] >= 'a' ? static_cast<char>(text[0] - 'a' + '0') : text[0];
    position.symbolCode = text[9];
    formatLatitude(latitude, position.latitudeText);
    formatLongitude(longitude, position.longitudeText);
    return true;
}

} // namespace relaywatch
