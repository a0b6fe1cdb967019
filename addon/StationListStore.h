#pragma once

#include "addon/AddonClock.h"
#include "stations/ListFileFormat.h"

#include <cstddef>
#include <string>
#include <vector>

namespace relaywatch {

// What reading the station list file gave.
struct ListStoreRead {
    enum class Outcome {
        Missing, // no file: a normal first start
        Loaded, // read; stations holds its lines
        Failed, // there, but it could not be read; error says why
    };
    Outcome outcome = Outcome::Missing;
    std::vector<ListFileLine> stations;
    // Station lines after the first maxStations, which were not loaded.
    std::size_t linesNotLoaded = 0;
    // Why the read failed, in the system's words (8-bit).
    std::string error;
    // Something the store put right while reading (8-bit), to be reported once; or empty.
    std::string notice;
};

// What a save gave.
struct ListStoreSave {
    bool saved = false;
    // The folder takes no new file, so the file was written over in place.
    bool inPlace = false;
    // Why the save failed, in the system's words (8-bit).
    std::string error;
};

// The files behind the station list: rwatch.lst in the data folder, and a file a run saves
// aside to. Paths are the platform's own, with its separators, as 8-bit text; they are shown
// in messages as they stand. Each platform implements it (a safe replace: temporary file,
// rename, sync); tests use one in memory.
//
// Every call is made on the user-interface thread, one at a time.
class StationListStore {
public:
    virtual ~StationListStore() = default;

    // The path of rwatch.lst in the data folder.
    virtual std::string listPath() const = 0;
    // True when there is a file (of any kind) at path.
    virtual bool exists(const std::string& path) const = 0;
    // Reads the whole file at path and takes it apart (parseListFile), keeping at most
    // maxStations stations.
    virtual ListStoreRead read(const std::string& path, std::size_t maxStations) const = 0;
    // Replaces the file's content at path with content. On failure the previous file stays
    // as it was and error says why.
    virtual ListStoreSave save(const std::string& path, const std::string& content) = 0;
    // Removes the temporary files an interrupted save left beside path and returns their
    // paths.
    virtual std::vector<std::string> removeInterruptedSaves(const std::string& path) = 0;
    // Where a run whose start-up read failed keeps its stations: beside path, named after it
    // and when, and naming no file that already exists.
    virtual std::string unsavedPath(const std::string& path, const LocalTime& when) const = 0;
};

} // namespace relaywatch
