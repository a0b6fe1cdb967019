/*
 * Writes degrees as fixed-width degree and minute text with a hemisphere letter; latitude and
 * longitude share one routine and differ in degree digits and letters.
 */
#include "aprs/internal/PositionForms.h"

#include <cmath>

namespace relaywatch {

namespace {

void format(double degrees, int degreeDigits, char positive, char negative, std::string& text)
{
    // Rounding the total before splitting it keeps minutes below 60: 48.99999 becomes 294000
    // hundredths, written as 4900.00.
    const long hundredths = std::lround(std::fabs(degrees) * 6000.0);
    const long whole = hundredths / 6000;
    const long minutes = hundredths % 6000;
    char buffer[10];
    int at = 0;
    for (long unit = degreeDigits == 3 ? 100 : 10; unit > 0; unit /= 10)
        buffer[at++] = static_cast<char>('0' + whole / unit % 10);
    buffer[at++] = static_cast<char>('0' + minutes / 1000);
    buffer[at++] = static_cast<char>('0' + minutes / 100 % 10);
    buffer[at++] = '.';
    buffer[at++] = static_cast<char>('0' + minutes / 10 % 10);
    buffer[at++] = static_cast<char>('0' + minutes % 10);
    // A tiny negative value that rounds to zero gets the positive letter.
    buffer[at++] = degrees < 0 && hundredths != 0 ? negative : positive;
    text.assign(buffer, static_cast<std::size_t>(at));
}

} // namespace

void formatLatitude(double degrees, std::string& text)
{
    format(degrees, 2, 'N', 'S', text);
}

void formatLongitude(double degrees, std::string& text)
{
    format(degrees, 3, 'E', 'W', text);
}

} // namespace relaywatch
