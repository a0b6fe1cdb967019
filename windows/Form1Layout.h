#pragma once

#include <array>
#include <string_view>

namespace relaywatch {

// Where Form1's controls sit, in twips (1/1440 inch), as its designer placed them. Positions of
// Home, digied, IGated and status are relative to the strip that holds them.
struct ControlPlace {
    std::string_view name;
    int left, top, width, height;
};

inline constexpr int kClientWidthTwips = 11340;
inline constexpr int kClientHeightTwips = 7275;

inline constexpr std::array<ControlPlace, 13> kForm1Places { {
    { "List1", 120, 120, 11055, 5715 },
    { "applicationDir", 720, 4800, 4815, 255 },
    { "Label1", 120, 5880, 10935, 255 },
    { "Picture2", 120, 6120, 11055, 255 },
    { "Home", 0, 0, 1815, 255 },
    { "digied", 1800, 0, 1815, 255 },
    { "IGated", 3960, 0, 2295, 255 },
    { "Command1", 120, 6480, 2055, 375 },
    { "Check1", 2520, 6480, 1935, 255 },
    { "Command3", 6840, 6480, 2175, 375 },
    { "Command2", 9120, 6480, 2055, 375 },
    { "Picture1", 0, 7020, 11340, 255 },
    { "status", 0, 0, 11175, 255 },
} };

// The place of the control called name; the first entry for an unknown name.
const ControlPlace& form1Place(std::string_view name);

// twips as pixels at dpi dots per inch, rounded to the nearest pixel (halves away from zero):
// exactly twips / 15 at 96 dpi.
int twipsToPixels(int twips, int dpi);

} // namespace relaywatch
