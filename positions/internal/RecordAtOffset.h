#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// The three fields the lookup reads from one record, copied out of the file.
struct RecordFields {
    std::string callsign; // STNPOS.OUT's trimmed, STNPOS.ALI's as stored
    std::string latitude;
    std::string longitude;
};

// Reads back the record whose item starts at offset in file, a record that had nine "|" when
// ShapedRecordScan read it: only as far as its sixth "|", which ends the fields the lookup
// takes (see StationRecord.h for where they stand).
// Failed when the file cannot be positioned or read there; Changed when the bytes there are no
// longer such a record.
struct RecordReadBack {
    enum class Outcome { Read, Failed, Changed };

    Outcome outcome = Outcome::Failed;
    RecordFields fields; // set when Read
};

RecordReadBack readRecordAt(PositionFileStream& file, std::uint64_t offset, PositionFileKind kind);

} // namespace relaywatch
