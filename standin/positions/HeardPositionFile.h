#pragma once

#include "HeardPositions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace relaywatch {

// The text of the STNPOS.OUT that rwatch writes from the positions it heard.
//
// The first line is kHeardPositionMarker: it holds no "|", so the position lookup passes it
// over, and it tells a file of ours from one some other program wrote. Then one record per
// position, oldest heard first, each ending in CR LF, with ten "|"-separated fields:
//   0 "S" for a station's own position, "O" for one sent by another station (object, item,
//     third-party traffic)
//   1 the name            2 the time heard, UTC ("2026-12-23T21:40:29Z")
//   3 symbol table and code (empty for NMEA)
//   4 latitude "DDMM.mmN" 5 longitude "DDDMM.mmW"
//   6 the feed that heard it   7 the ambiguity (0-4)
//   8 "rf" heard on the air, "is" through the internet   9 the call that sent the packet
// No field ever holds "|", "," or a double quote, which would change how the lookup cuts
// records: those bytes, "%" and control bytes are written as "%" and two hex digits.
inline constexpr std::string_view kHeardPositionMarker
    = "# Relaywatch: positions decoded from heard packets. rwatch rewrites this file.";

// The whole file for positions.
std::string heardPositionFileText(const HeardPositions& positions);

// True when bytes (the file, or at least its first line) begin with our marker line.
bool isHeardPositionFile(std::string_view bytes);

// Reads the records of a file of ours into positions, in file order; damaged records are
// skipped. Returns how many were read. REQUIRES: isHeardPositionFile(bytes).
std::size_t readHeardPositionFile(std::string_view bytes, HeardPositions& positions);

} // namespace relaywatch
