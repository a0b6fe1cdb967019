/*
 * Finds a control's place by a linear search of the table and turns twips into pixels in integer
 * arithmetic.
 */
#include "windows/Form1Layout.h"

namespace relaywatch {

const ControlPlace& form1Place(std::string_view name)
{
    for (const ControlPlace& place : kForm1Places)
        if (place.name == name)
            return place;
    return kForm1Places.front();
}

int twipsToPixels(int twips, int dpi)
{
    const long long scaled = static_cast<long long>(twips) * dpi;
    const long long half = 720;
    // At 120 dpi, 255 twips give (30600 + 720) / 1440 = 21.
    return static_cast<int>(scaled >= 0 ? (scaled + half) / 1440 : (scaled - half) / 1440);
}

} // namespace relaywatch
