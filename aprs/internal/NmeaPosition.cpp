/*
 * Reads a position from a raw NMEA sentence of type RMC or GGA. The checksum is verified first,
 * then the body is cut at its commas, and the sentence name decides which field tells of a valid
 * fix and where the coordinates start. Both coordinates are converted into locals before position
 * is written, so a rejected sentence leaves position untouched.
 */
#include "aprs/internal/PositionForms.h"

#include "text/HexDigit.h"

#include <cstddef>

namespace relaywatch {

namespace {

constexpr std::size_t kMaxFields = 8; // enough for the fields read here

// The body between "$" and "*" when the checksum after "*" matches it.
bool checkedBody(std::string_view sentence, std::string_view& body) noexcept
{
    const std::size_t star = sentence.find('*');
    // Both checksum digits must be present; whatever follows them is ignored.
    if (star == std::string_view::npos || star + 3 > sentence.size())
        return false;
    const int high = hexDigitValue(sentence[star + 1]);
    const int low = hexDigitValue(sentence[star + 2]);
    if (high < 0 || low < 0)
        return false;
    unsigned sum = 0;
    // The XOR covers the bytes between "$" and "*", leaving out both marks.
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    if (sum != static_cast<unsigned>(high * 16 + low))
        return false;
    body = sentence.substr(1, star - 1);
    return true;
}

// "ddmm.mmmm" or "dddmm.mmmm" (fraction optional) and its hemisphere field, to signed degrees.
bool coordinate(
    std::string_view number, std::string_view hemisphere, bool isLatitude, double& degrees) noexcept
{
    const std::size_t point = number.find('.');
    const std::size_t whole = point == std::string_view::npos ? number.size() : point;
    const std::size_t degreeDigits = isLatitude ? 2 : 3;
    // The exact width fixes where degrees end and minutes begin, so leading zeros are required.
    if (whole != degreeDigits + 2 || hemisphere.size() != 1)
        return false;
    int value = 0;
    for (std::size_t i = 0; i < whole; ++i) {
        if (number[i] < '0' || number[i] > '9')
            return false;
        value = value * 10 + (number[i] - '0');
    }
    double fraction = 0, scale = 1;
    for (std::size_t i = whole + 1; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9')
            return false;
        // Later digits are still checked to be digits, but no longer added.
        if (scale > 1e-9) { // more digits than a receiver can mean change nothing
            scale /= 10;
            fraction += (number[i] - '0') * scale;
        }
    }
    // "4807.038" gives value 4807 and fraction 0.038, so 48 degrees and 7.038 minutes, about
    // 48.1173 degrees.
    const int wholeDegrees = value / 100;
    const double minutes = value % 100 + fraction;
    if (minutes >= 60.0)
        return false;
    degrees = wholeDegrees + minutes / 60.0;
    // Tested with the minutes included: "9000.00" passes as a latitude, "9000.01" does not.
    if (degrees > (isLatitude ? 90.0 : 180.0))
        return false;
    const char h = hemisphere[0];
    if (isLatitude ? (h != 'N' && h != 'S') : (h != 'E' && h != 'W'))
        return false;
    if (h == 'S' || h == 'W')
        degrees = -degrees;
    return true;
}

} // namespace

bool decodeNmeaPosition(std::string_view sentence, AprsPosition& position)
{
    std::string_view body;
    if (sentence.empty() || sentence[0] != '$' || !checkedBody(sentence, body))
        return false;
    std::string_view fields[kMaxFields];
    std::size_t count = 0;
    // Empty fields are kept, so each later field stays at its fixed index; text past the eighth
    // field is not looked at.
    while (count < kMaxFields) {
        const std::size_t comma = body.find(',');
        fields[count++] = body.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        body.remove_prefix(comma + 1);
    }
    const std::string_view type = fields[0];
    if (type.size() != 5 || (type.substr(0, 2) != "GP" && type.substr(0, 2) != "GN"))
        return false;
    const std::string_view sentenceName = type.substr(2);
    std::size_t latitudeField = 0;
    if (sentenceName == "RMC") {
        // Seven fields cover the highest index used in either form, 6: the longitude's hemisphere
        // in RMC, the fix quality in GGA.
        if (count < 7 || fields[2] != "A")
            return false; // "V": the receiver has no fix
        latitudeField = 3;
    } else if (sentenceName == "GGA") {
        if (count < 7 || fields[6].empty() || fields[6] == "0")
            return false; // fix quality 0: invalid
        latitudeField = 2;
    } else {
        return false;
    }
    double latitude = 0, longitude = 0;
    if (!coordinate(fields[latitudeField], fields[latitudeField + 1], true, latitude)
        || !coordinate(fields[latitudeField + 2], fields[latitudeField + 3], false, longitude))
        return false;
    position.latitude = latitude;
    position.longitude = longitude;
    position.ambiguity = 0;
    // No symbol is read from the sentence, so both symbol bytes are set to 0.
    position.symbolTable = 0;
    position.symbolCode = 0;
    formatLatitude(latitude, position.latitudeText);
    formatLongitude(longitude, position.longitudeText);
    return true;
}

} // namespace relaywatch
