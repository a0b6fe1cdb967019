#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace relaywatch {

// A position carried by an APRS packet. name and the symbol bytes are as sent: they may hold any
// byte ("|", "," and '"' included), so a record format that reserves some must check them.
struct AprsPosition {
    // The sending station, or the object's or item's name (object names lose trailing spaces).
    std::string name;
    bool killed = false; // a killed object or item: its position is to be forgotten
    double latitude = 0; // degrees, north positive
    double longitude = 0; // degrees, east positive
    int ambiguity = 0; // digits blanked by position ambiguity (0-4)
    char symbolTable = 0; // '/', '\\' or an overlay character; 0 where the form has none (NMEA)
    char symbolCode = 0;
    std::string latitudeText; // "DDMM.mmN", hemisphere upper-case
    std::string longitudeText; // "DDDMM.mmW"
};

// Finds the position a TNC2 monitor line ("SRC>DST,PATH:information", no line end) carries:
// uncompressed with and without time stamp, compressed, Mic-E (current and old forms, decoded
// with the destination), raw NMEA ($GPRMC, $GPGGA and their GNSS twins $GNRMC, $GNGGA), objects
// and items under their own names, and the inner packet of third-party traffic ("}"), which is
// decoded for its own sender. A "!" position may also follow leading text within the first 40
// bytes of an information field that starts with no data type of its own ("testing!4903.50N...").
// Mic-E's old form is the "'" type (the 0x1C / 0x1D types of early beta firmware are not read).
// Uncompressed and Mic-E positions keep their texts as sent, ambiguity spaces included; the
// latitude's ambiguity blanks the same digits of the longitude, as the protocol asks. Blanked
// digits count as 0 in the degrees. Other forms format their texts from the degrees, minutes to
// two decimals.
// Returns false when the line carries no position, or an invalid one (out of range, bad digits,
// a NMEA sentence without a fix or with a wrong checksum); position then holds nothing useful.
// position's strings are reused, so a caller that keeps one object allocates only when a text
// outgrows what it held.
bool decodeAprsPosition(std::string_view tnc2Line, AprsPosition& position);

// The same for a line whose split is known, so its address part is not searched again: arrow is
// the offset of its first ">" (the end of the source call), colon of its first ":".
// REQUIRES: 0 < arrow < colon < tnc2Line.size(), no ":" before colon, no ">" before arrow.
bool decodeAprsPosition(
    std::string_view tnc2Line, std::size_t arrow, std::size_t colon, AprsPosition& position);

} // namespace relaywatch
