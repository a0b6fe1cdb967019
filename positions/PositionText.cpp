/*
 * Turns latitude and longitude texts into decimal degrees. A stored text is first regrouped so
 * that a point splits degrees from minutes, then takes the same path as a text already in that
 * form: commas become points, the letters choose a rule, and the rule reads both numbers, signs
 * them and adds minutes / 60. Failures travel as fixed values rather than exceptions, so a text
 * that was regrouped but cannot be read comes out of the regrouping function as -1, not 0.
 */
#include "positions/PositionText.h"

#include "positions/internal/DecimalReading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace relaywatch {

namespace {

constexpr float kUnreadable = -1.0f;
constexpr double kNotRegrouped = 0.0;

std::string withPoints(const std::string& text)
{
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

bool fitsFloat(double value)
{
    // Checked before a cast to float, because converting a double beyond the float range is
    // undefined behaviour.
    return std::fabs(value) <= std::numeric_limits<float>::max();
}

bool containsAny(std::string_view text, std::string_view letters)
{
    return text.find_first_of(letters) != std::string_view::npos;
}

float latitudeRule(std::string_view degreesText, std::string_view minutesText, char hemisphere)
{
    const std::optional<double> degreesRead = readStrictDecimal(degreesText);
    const std::optional<double> minutesRead = readLenientDecimal(minutesText);
    if (!degreesRead || !minutesRead || !fitsFloat(*degreesRead) || !fitsFloat(*minutesRead))
        return kUnreadable;
    float degrees = static_cast<float>(*degreesRead);
    float minutes = static_cast<float>(*minutesRead);
    // Both parts change sign, so that the minutes lead away from the equator too: "51.30.00S"
    // gives -51 - 0.5 = -51.5.
    if (hemisphere == 'S') {
        degrees = -degrees;
        minutes = -minutes;
    }
    const double sum = static_cast<double>(minutes) / 60.0 + static_cast<double>(degrees);
    return fitsFloat(sum) ? static_cast<float>(sum) : kUnreadable;
}

float longitudeRule(std::string_view degreesText, std::string_view minutesText, char hemisphere)
{
    const std::optional<double> minutesRead = readLenientDecimal(minutesText);
    const std::optional<double> degreesRead = readStrictDecimal(degreesText);
    if (!degreesRead || !minutesRead)
        return kUnreadable;
    double minutes = *minutesRead;
    double degrees = *degreesRead;
    // Negating the minutes as well keeps the sign when the degrees are 0: "000.12.34W" gives about
    // -0.2057.
    if (hemisphere == 'W') {
        minutes = -minutes;
        degrees = -degrees;
    }
    const double sum = degrees + minutes / 60.0;
    return fitsFloat(sum) ? static_cast<float>(sum) : kUnreadable;
}

} // namespace

double convertRXLatORLonToDecimal(const std::string& fromINLatORLon, bool LatORLon) noexcept
{
    try {
        const std::string s = withPoints(fromINLatORLon);
        const std::size_t point = s.find('.');
        // Two characters of whole minutes must stand before the point.
        if (point == std::string::npos || point < 2)
            return kNotRegrouped;
        // The width counts the hemisphere letter: "5130.00N" has its point at 4, and the 6
        // characters from 2 on, "30.00N", give "51.30.00N".
        const std::size_t width = LatORLon ? 6 : 7;
        std::string normalised = s.substr(0, point - 2);
        normalised += '.';
        normalised += s.substr(point - 2, width);
        return static_cast<double>(convertLatORLontoDecimal(normalised));
    } catch (...) {
        return kNotRegrouped;
    }
}

float convertLatORLontoDecimal(const std::string& LatORLon) noexcept
{
    try {
        const std::string s = withPoints(LatORLon);
        const bool latitude = containsAny(s, "SN");
        if (!latitude && !containsAny(s, "EW"))
            return kUnreadable;
        const std::size_t point = s.find('.');
        // With nothing after the point, rest would be empty, and both rest.size() - 1 and
        // rest.back() need a character.
        if (point == std::string::npos || point + 1 == s.size())
            return kUnreadable;
        const std::string_view text = s;
        const std::string_view degreesText = text.substr(0, point);
        const std::string_view rest = text.substr(point + 1);
        const std::string_view minutesText = rest.substr(0, rest.size() - 1);
        const char hemisphere = rest.back();
        return latitude ? latitudeRule(degreesText, minutesText, hemisphere)
                        : longitudeRule(degreesText, minutesText, hemisphere);
    } catch (...) {
        return kUnreadable;
    }
}

} // namespace relaywatch
