#pragma once

// The position forms decodeAprsPosition dispatches to. Each fills latitude, longitude,
// ambiguity, the symbol and both texts of position (not name or killed), and returns false when
// the text does not hold a valid position of its form; position then holds nothing useful.

#include "aprs/AprsPosition.h"

#include <string>
#include <string_view>

namespace relaywatch {

// "ddmm.hhN" symbol-table "dddmm.hhW" symbol-code, starting at text's first byte; anything after
// the 19 characters is ignored. Spaces blanking trailing digits give the ambiguity.
bool decodeUncompressedPosition(std::string_view text, AprsPosition& position);

// Symbol table, four base-91 bytes of latitude, four of longitude, symbol code, then two bytes of
// course/speed, range or altitude and a type byte (not needed for the position, so optional).
bool decodeCompressedPosition(std::string_view text, AprsPosition& position);

// A Mic-E information field (its type byte first) with the packet's destination call, SSID
// excluded: latitude, hemisphere and longitude offset come from the destination's six bytes.
bool decodeMicEPosition(
    std::string_view destination, std::string_view information, AprsPosition& position);

// A raw NMEA sentence ("$GPRMC,...*hh" or "$GPGGA,...*hh"; talker GN too). The checksum is
// required and checked; a fix marked invalid is no position.
bool decodeNmeaPosition(std::string_view sentence, AprsPosition& position);

// Writes "DDMM.mmN" / "DDDMM.mmW" for degrees (north / east positive), minutes rounded to two
// decimals, carrying into the degrees. REQUIRES: |degrees| within 90 / 180.
void formatLatitude(double degrees, std::string& text);
void formatLongitude(double degrees, std::string& text);

} // namespace relaywatch
