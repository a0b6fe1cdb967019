#pragma once

#include "standin/positions/HeardPositions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Hands the file for positions to write in order, in pieces of about kHeardPositionPieceBytes,
// so that a full book is never held twice. Stops at the first piece write refuses (returns
// false) and returns false then.
inline constexpr std::size_t kHeardPositionPieceBytes = 64 * 1024;
bool writeHeardPositionFile(
    const HeardPositions& positions, const std::function<bool(std::string_view)>& write);

// The whole file for positions.
std::string heardPositionFileText(const HeardPositions& positions);

// True when bytes (the file, or at least its first line) begin with our marker line.
bool isHeardPositionFile(std::string_view bytes);

// Reads the records of a file of ours into positions, in file order, from its bytes in pieces
// of any size; damaged records are skipped. The first line (the marker) is passed over. A CR
// or an LF ends a line.
class HeardPositionFileReader {
public:
    // positions must outlive the reader.
    explicit HeardPositionFileReader(HeardPositions& positions)
        : m_positions(positions)
    {
    }
    // Takes the next bytes of the file.
    void feed(std::string_view bytes);
    // The file ended: a last line without its line end is read too.
    void finish();
    // Records read so far.
    std::size_t read() const { return m_read; }

private:
    void takeLine(std::string_view line);

    HeardPositions& m_positions;
    std::string m_partial; // a line begun in an earlier piece
    bool m_markerPassed = false;
    std::size_t m_read = 0;
    HeardPosition m_position; // reused for every record
    std::string m_symbol;
};

// The whole file at once: HeardPositionFileReader fed bytes and finished. Returns how many
// records were read. REQUIRES: isHeardPositionFile(bytes).
std::size_t readHeardPositionFile(std::string_view bytes, HeardPositions& positions);

} // namespace relaywatch
