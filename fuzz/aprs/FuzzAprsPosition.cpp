// Any bytes as TNC2 lines (split at line feeds): a decoded position lies on the globe, its texts
// have the documented shape and say what the degrees say, and an output object reused from the
// previous line gives the same answer as a fresh one.
#include "aprs/AprsPosition.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace relaywatch;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "DDMM.mmN" / "DDDMM.mmW", blanks only where ambiguity put them; checks it against degrees.
void checkText(const std::string& text, std::size_t degreeDigits, int ambiguity, double degrees,
    char positive, char negative, double limit)
{
    check(text.size() == degreeDigits + 6);
    check(text[degreeDigits + 2] == '.');
    check(text.back() == positive || text.back() == negative);
    const std::size_t m = degreeDigits;
    const std::size_t blankable[4] = { m + 4, m + 3, m + 1, m };
    for (std::size_t i = 0; i < degreeDigits; ++i)
        check(isDigit(text[i]));
    for (int i = 0; i < 4; ++i)
        check(i < ambiguity ? text[blankable[i]] == ' ' : isDigit(text[blankable[i]]));

    double whole = 0;
    for (std::size_t i = 0; i < degreeDigits; ++i)
        whole = whole * 10 + (text[i] - '0');
    auto digit = [&](std::size_t at) { return text[at] == ' ' ? 0 : text[at] - '0'; };
    const double minutes
        = digit(m) * 10 + digit(m + 1) + digit(m + 3) / 10.0 + digit(m + 4) / 100.0;
    check(minutes < 60);
    const double value = whole + minutes / 60;
    check(value <= limit);
    // Texts are rounded to hundredths of a minute, or carry the degrees exactly when blanked.
    const double tolerance = ambiguity == 0 ? 0.005 / 60 + 1e-12 : 1e-9;
    check(std::fabs(std::fabs(degrees) - value) <= tolerance);
    if (value != 0)
        check((text.back() == negative) == (degrees < 0));
}

void checkPosition(const AprsPosition& p)
{
    check(!p.name.empty());
    check(std::isfinite(p.latitude) && std::isfinite(p.longitude));
    check(p.latitude >= -90 && p.latitude <= 90);
    check(p.longitude >= -180 && p.longitude <= 180);
    check(p.ambiguity >= 0 && p.ambiguity <= 4);
    checkText(p.latitudeText, 2, p.ambiguity, p.latitude, 'N', 'S', 90);
    checkText(p.longitudeText, 3, p.ambiguity, p.longitude, 'E', 'W', 180);
}

bool same(const AprsPosition& a, const AprsPosition& b)
{
    return a.name == b.name && a.killed == b.killed && a.latitude == b.latitude
        && a.longitude == b.longitude && a.ambiguity == b.ambiguity
        && a.symbolTable == b.symbolTable && a.symbolCode == b.symbolCode
        && a.latitudeText == b.latitudeText && a.longitudeText == b.longitudeText;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    AprsPosition reused;
    for (;;) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        AprsPosition fresh;
        const bool found = decodeAprsPosition(line, fresh);
        check(decodeAprsPosition(line, reused) == found);
        if (found) {
            checkPosition(fresh);
            check(same(fresh, reused));
        }
        // Told the line's split, as a capture's reader calls it, it finds the same.
        const std::size_t colon = line.find(':');
        const std::size_t arrow = line.substr(0, colon).find('>');
        if (colon != std::string_view::npos && arrow != std::string_view::npos && arrow != 0) {
            AprsPosition told;
            check(decodeAprsPosition(line, arrow, colon, told) == found);
            if (found)
                check(same(fresh, told));
        }
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
