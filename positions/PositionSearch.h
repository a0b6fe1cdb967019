#pragma once

#include "positions/PositionFileSystem.h"

#include <array>
#include <cstdint>
#include <string>

namespace relaywatch {

// The position files as a lookup finds them at one moment: equal for two looks at files that
// did not change between them (see FileIdentity for the one rewrite that goes unseen).
struct PositionFilesState {
    struct File {
        FoundFile::Presence presence = FoundFile::Presence::Absent;
        std::filesystem::path path;
        FileIdentity identity;
        bool operator==(const File&) const = default;
    };
    std::array<File, 2> files;
    // False when a file could not be examined: then nothing can be said.
    bool known = true;

    bool operator==(const PositionFilesState&) const = default;
};

// Finds a station's position for the map plot.
class PositionSearch {
public:
    virtual ~PositionSearch() = default;

    // Looks wantedCallsign (spaces around it ignored) up in the position files.
    // Found when lat and lon both come back non-empty; only then do decimalLat and decimalLon
    // hold the position in degrees (north and east positive). Otherwise the decimal outputs
    // keep what the caller put in them. Never throws.
    virtual void searchDatabase(std::string& lat, std::string& lon,
        const std::string& wantedCallsign, double& decimalLat, double& decimalLon)
        = 0;

    // How many bytes the next lookup may have to read from files before it answers (files
    // that changed since they were last read); 0 when lookups answer from what is held. A
    // caller that must stay responsive can run its lookups elsewhere when this is large.
    // Not to be called while a lookup runs.
    virtual std::uint64_t bytesToRead() { return 0; }

    // The files' state now, for a caller that keeps answers and must drop them when the files
    // change, whoever read the change first. Files never change by default.
    // Not to be called while a lookup runs.
    virtual PositionFilesState filesState() { return {}; }
};

} // namespace relaywatch
