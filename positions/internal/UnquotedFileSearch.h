#pragma once

#include "PositionFileAnswer.h"

#include <string_view>

#include <optional>

namespace relaywatch {

// Answers one lookup from the bytes of a position file without dividing the whole file into
// records: it reads only the records that hold name somewhere, since every record that names a
// station holds its call sign as it stands. Up to the first double quote an item runs from
// just after one ",", CR or LF to the next, so the record around each place where name occurs
// is told by the bytes next to it; a quoted item may hold those bytes and move every limit
// after it. Cheaper than building a PositionFileIndex when the file is asked only once, and
// answers as that index (and scanPositionFile) would: complete says that bytes hold the whole
// file; when false the file failed after bytes, and the answer is Failed unless a record read
// in full before the failure names the station.
// Returns nothing when a double quote stands before the end of a record the answer rests on:
// then only a reading from the start can tell. REQUIRES: name is not empty.
std::optional<PositionFileAnswer> searchUnquotedFile(
    std::string_view bytes, bool complete, PositionFileKind kind, std::string_view name);

} // namespace relaywatch
