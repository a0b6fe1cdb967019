#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// How the host heard a packet, read from the form of the header it delivered.
enum class HeardVia : unsigned char {
    Unknown, // neither form: nothing is said about the way
    Radio, // "SRC>DST,PATH Port=N": heard on a TNC
    Internet, // "SRC>DST,PATH,qAR,IGATE:": heard through APRS-IS
};

// What one delivered header says about the way its packet came.
struct HeaderFacts {
    HeardVia via = HeardVia::Unknown;
    // The TNC port counted from 1 for a header heard on the air; 0 when none is given.
    int port = 0;
    // Heard on the air with no digipeater having repeated it (no "*" in the path).
    bool direct = false;
    // The relay names as the station table records them (elements after the first of the
    // cleaned header, aliases and q-constructs left out), each once, in order; empty names are
    // left out. They point into the cleaned text the caller keeps.
    std::vector<std::string_view> relays;
};

// Reads header (as delivered). cleaned receives the header as the table cleans it (every "*"
// removed, cut one character before "Port="); facts.relays point into it. facts is refilled,
// reusing its capacity.
void readHeaderFacts(std::string_view header, std::string& cleaned, HeaderFacts& facts);

// The same for a header the table has cleaned already (StationTable::mergePath): cleaned is
// that text, and facts.relays point into it.
void readHeaderFacts(std::string_view header, std::string_view cleaned, HeaderFacts& facts);

} // namespace relaywatch
