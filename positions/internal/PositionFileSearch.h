#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace relaywatch {

// Answers one lookup by reading the file from where it stands and searching its bytes for
// name, without dividing every item into fields: every record that names a station holds its
// call sign as it stands, so only the items around the places where name occurs are read as
// records. Quotes are followed as the record reader follows them (see PositionRecordReader.h):
// a quoted item is searched as one record, commas and line ends inside it included. Answers
// exactly as scanPositionFile would, and costs about one read of the file when quoted items
// are rare.
//
// Returns nothing when it gives up, for a file that starts with a quoted item or holds many
// (a PositionFileIndex reads those about as fast) and for an item too long to hold; the file
// is then read part-way. sizeHint: the size the file is expected to have (0: unknown), so that
// it is read in pieces of a fitting size from the start. REQUIRES: name is not empty.
std::optional<PositionFileAnswer> searchPositionFile(PositionFileStream& file,
    PositionFileKind kind, std::string_view name, std::uint64_t sizeHint = 0);

} // namespace relaywatch
