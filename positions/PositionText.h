#pragma once

#include <string>

namespace relaywatch {

// Conversion of the position texts of the position files to decimal degrees, north and east
// positive. Neither conversion fails or throws: a text they cannot read gives a fixed value
// (0 or -1) that the caller cannot tell from a real position.

// Regroups a stored text (degrees, two characters of whole minutes, a point or comma, the
// minute fraction and a hemisphere letter, e.g. "5130.00N" or "00012.34W") into the form
// degrees "." minutes, keeping at most 6 characters of the minutes part for a latitude
// (LatORLon true) and 7 for a longitude, and converts that with convertLatORLontoDecimal.
// The single-precision result is returned widened to double, not rounded again.
// Returns 0 when the text has no point or fewer than two characters before its first point.
double convertRXLatORLonToDecimal(const std::string& fromINLatORLon, bool LatORLon) noexcept;

// Converts a regrouped text (degrees "." minutes "." fraction and a hemisphere letter, e.g.
// "51.30.00N"; "," counts as "."). A text holding "N" or "S" anywhere takes the latitude rule,
// otherwise one holding "E" or "W" takes the longitude rule; the sign comes from the last
// character alone ("S" or "W" negative). The degrees (before the first point) are read strictly
// and the minutes (the rest but its last character) leniently, see DecimalReading.h. The
// latitude rule rounds degrees and minutes to single precision before it adds them; the
// longitude rule adds in double precision and rounds once.
// Returns -1 for a text without an upper-case hemisphere letter, without a point, with nothing
// after the first point, with degrees that are no number, or with a value beyond single
// precision.
float convertLatORLontoDecimal(const std::string& LatORLon) noexcept;

} // namespace relaywatch
