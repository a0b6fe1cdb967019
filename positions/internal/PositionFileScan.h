#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"

#include <string_view>

namespace relaywatch {

// Reads file from its start, a piece at a time, up to the first record of its kind that names
// name (an already trimmed call sign, compared exactly), and stops there. This is the plain way
// of looking a station up; the index in PositionFileIndex.h must answer as it does.
// Failed when the file fails before such a record.
PositionFileAnswer scanPositionFile(
    PositionFileStream& file, PositionFileKind kind, std::string_view name);

} // namespace relaywatch
