#include "aprs/internal/PositionForms.h"

#include <algorithm>
#include <cstddef>

namespace relaywatch {

namespace {

// What one destination byte says: a latitude digit (or a blank) and, in bytes 4 to 6, a flag
// (south / no offset / east when clear, north / +100 / west when set).
struct DestinationByte {
    char digit = 0; // '0'-'9' or ' '
    bool flag = false;
};

// Bytes 1-3 also allow A-K (custom message bits); bytes 4-6 define only 0-9, L and P-Z.
bool readDestinationByte(char c, bool flagByte, DestinationByte& out) noexcept
{
    if (c >= '0' && c <= '9')
        out = { c, false };
    else if (c == 'L')
        out = { ' ', false };
    else if (c >= 'P' && c <= 'Y')
        out = { static_cast<char>(c - 'P' + '0'), true };
    else if (c == 'Z')
        out = { ' ', true };
    else if (!flagByte && c >= 'A' && c <= 'J')
        out = { static_cast<char>(c - 'A' + '0'), false };
    else if (!flagByte && c == 'K')
        out = { ' ', false };
    else
        return false;
    return true;
}

int digitValue(char c) noexcept
{
    return c == ' ' ? 0 : c - '0';
}

} // namespace

bool decodeMicEPosition(
    std::string_view destination, std::string_view information, AprsPosition& position)
{
    // type, 3 longitude bytes, 3 speed/course bytes, symbol code, symbol table
    if (destination.size() != 6 || information.size() < 9)
        return false;
    DestinationByte bytes[6];
    for (std::size_t i = 0; i < 6; ++i)
        if (!readDestinationByte(destination[i], i >= 3, bytes[i]))
            return false;

    // Latitude digits ddmmhh; blanks run from the last digit backwards and never reach degrees.
    int ambiguity = 0;
    while (ambiguity < 4 && bytes[5 - ambiguity].digit == ' ')
        ++ambiguity;
    for (int i = 0; i < 6 - ambiguity; ++i)
        if (bytes[i].digit == ' ')
            return false;
    const int latDegrees = digitValue(bytes[0].digit) * 10 + digitValue(bytes[1].digit);
    const int latHundredths = (digitValue(bytes[2].digit) * 10 + digitValue(bytes[3].digit)) * 100
        + digitValue(bytes[4].digit) * 10 + digitValue(bytes[5].digit);
    if (latHundredths >= 6000 || latDegrees * 6000 + latHundredths > 90 * 6000)
        return false;
    const bool north = bytes[3].flag;
    const bool offset = bytes[4].flag;
    const bool west = bytes[5].flag;

    // Degrees are sent as 28 + 0-99: 10-99 as they are, the others with the +100 offset.
    int lonDegrees = static_cast<unsigned char>(information[1]) - 28;
    if (lonDegrees < 0 || lonDegrees > 99)
        return false;
    int lonMinutes = static_cast<unsigned char>(information[2]) - 28;
    int lonHundredths = static_cast<unsigned char>(information[3]) - 28;
    if (offset)
        lonDegrees += 100;
    if (lonDegrees >= 180 && lonDegrees <= 189)
        lonDegrees -= 80;
    else if (lonDegrees >= 190 && lonDegrees <= 199)
        lonDegrees -= 190;
    // Minutes 0-9 are sent as 60-69; anything past 69 is no minute.
    if (lonMinutes >= 60 && lonMinutes < 70)
        lonMinutes -= 60;
    if (lonDegrees < 0 || lonMinutes < 0 || lonMinutes > 59 || lonHundredths < 0
        || lonHundredths > 99)
        return false;
    // The latitude's ambiguity blanks the same digits of the longitude.
    int lonDigits[4] = { lonMinutes / 10, lonMinutes % 10, lonHundredths / 10, lonHundredths % 10 };
    for (int i = 0; i < ambiguity; ++i)
        lonDigits[3 - i] = -1;
    const int lonTotal = (std::max(lonDigits[0], 0) * 10 + std::max(lonDigits[1], 0)) * 100
        + std::max(lonDigits[2], 0) * 10 + std::max(lonDigits[3], 0);
    if (lonDegrees * 6000 + lonTotal > 180 * 6000)
        return false;

    const double latitude = latDegrees + latHundredths / 6000.0;
    const double longitude = lonDegrees + lonTotal / 6000.0;
    position.latitude = north ? latitude : -latitude;
    position.longitude = west ? -longitude : longitude;
    position.ambiguity = ambiguity;
    position.symbolCode = information[7];
    position.symbolTable = information[8];

    std::string& lat = position.latitudeText;
    lat.assign({ bytes[0].digit, bytes[1].digit, bytes[2].digit, bytes[3].digit, '.',
        bytes[4].digit, bytes[5].digit, north ? 'N' : 'S' });
    auto lonChar = [](int digit) { return digit < 0 ? ' ' : static_cast<char>('0' + digit); };
    position.longitudeText.assign(
        { static_cast<char>('0' + lonDegrees / 100), static_cast<char>('0' + lonDegrees / 10 % 10),
            static_cast<char>('0' + lonDegrees % 10), lonChar(lonDigits[0]), lonChar(lonDigits[1]),
            '.', lonChar(lonDigits[2]), lonChar(lonDigits[3]), west ? 'W' : 'E' });
    return true;
}

} // namespace relaywatch
